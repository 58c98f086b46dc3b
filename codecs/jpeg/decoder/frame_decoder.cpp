#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/core/lossless_rows.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/entropy_decoder.h"
#include "codecs/jpeg/decoder/marker_reader.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "codecs/jpeg/decoder/qzr_frame.h"
#include "codecs/jpeg/decoder/tile_decoder.h"
#include "codecs/jpeg/platform/processor.h"

#include <utility>

namespace vorn::jpeg {
namespace {

// Steps over fill bytes and garbage to the next marker. kNoByte at the end of the data.
int SearchMarker(JpegInput& input)
{
    for (int byte = JpegInputByte(input); byte != kNoByte; byte = JpegInputByte(input)) {
        if (byte != kMarkerPrefix)
            continue;
        int code = JpegInputPeek(input);
        while (code == kMarkerPrefix) {
            JpegInputSeek(input, 1);
            code = JpegInputPeek(input);
        }
        if (code != kStuffedZero && code != kNoByte) {
            JpegInputSeek(input, 1);
            return code;
        }
    }
    return kNoByte;
}

// The restart intervals of a scan (T.81, B.2.4.4). Damage within an interval loses the rest of it; the number of the
// marker that is found next tells how many further intervals were lost. What it knows lasts from one call to the next.
class Restarts {
public:
    Restarts(JpegState& state, int units)
        : m_state(state), m_units(units), m_progress(state.decoder.work.cursor.restarts)
    {}

    // Before unit `unit` of the scan: false when the restart marker due there is missing or has another number, so
    // that the data cannot be followed without looking for the marker where it resumes.
    bool Before(int unit)
    {
        const int interval = m_state.decoder.work.activeRestartInterval;
        if (interval == 0 || unit == 0 || unit % interval != 0 || std::exchange(m_progress.synced, false))
            return true;
        JpegInput& input = m_state.input;
        if (MarkerMayBeMissing() && !JpegOnlyFillBitsLeft(Bits(), input) && !RestartAhead())
            return true; // the data goes on as if no restart were due
        JpegBitReaderStop(Bits(), input);
        const std::uint64_t at = input.position;
        const int marker = JpegReadMarkerCode(input);
        if (marker == kRst0 + m_progress.expected) {
            Restart(m_progress.expected);
            return true;
        }
        input.position = at;
        return false;
    }

    // Where the scan stopped at unit `unit` for `step`: the units from it on that are lost, up to the restart marker
    // where decoding resumes (all that are left when none follows).
    int ResyncToMarker(int unit, LostStep step)
    {
        JpegBitReaderStop(Bits(), m_state.input);
        const int interval = m_state.decoder.work.activeRestartInterval;
        const int boundary = step == LostStep::MarkerDue ? unit : unit + interval - unit % interval;
        if (boundary >= m_units) {
            // The damage is in the last interval: nothing of the scan follows it.
            EndScan(SearchMarker(m_state.input));
            return m_units - unit;
        }
        return std::min<std::int64_t>(std::int64_t{boundary} - unit + LostFrom(boundary), m_units - unit);
    }

private:
    JpegBitReader& Bits() { return m_state.decoder.work.bits; }

    // An interval that the container gives, not the stream, may have been written without its markers.
    bool MarkerMayBeMissing() const { return m_state.Has(kRestartsMayBeMissing); }

    // Whether a marker where decoding could resume lies anywhere ahead. The bits in hand stay as they are. What one
    // search found holds until the data reaches it, so that a scan without markers is searched once.
    bool RestartAhead()
    {
        JpegInput& input = m_state.input;
        const std::uint64_t position = input.position;
        if (m_progress.markerAhead < position) {
            const int marker = SearchMarker(input);
            const bool resumes = IsRestart(marker) || marker == kSos || marker == kDri;
            m_progress.markerAhead = resumes ? input.position : RestartProgress::kNoMarkerAhead;
            input.position = position;
        }
        return m_progress.markerAhead != RestartProgress::kNoMarkerAhead;
    }

    void Restart(int number)
    {
        m_progress.expected = (number + 1) % kRestartNumbers;
        JpegBitReaderFill(Bits(), m_state.input);
        JpegResetPredictors(m_state);
    }

    // The units lost from `boundary` on, where a restart marker was due: the intervals whose markers the next marker's
    // number says were lost with them. Decoding resumes after that marker. Without one, the rest of the scan is lost;
    // a marker other than a restart begins what follows the scan.
    std::int64_t LostFrom(int boundary)
    {
        const int marker = SearchMarker(m_state.input);
        if (!IsRestart(marker)) {
            EndScan(marker);
            return m_units;
        }
        int number = marker - kRst0;
        if (Misnumbered(boundary, number))
            number = m_progress.expected;
        const int skipped = (number - m_progress.expected + kRestartNumbers) % kRestartNumbers;
        Restart(number);
        m_progress.synced = true;
        return std::int64_t{skipped} * m_state.decoder.work.activeRestartInterval;
    }

    // After a search that found `marker` in place of a restart marker: the data ended, with EOI or without, or the
    // marker begins what follows the scan, and is left for it.
    void EndScan(int marker)
    {
        if (marker == kNoByte || marker == kEoi)
            m_state.decoder.work.truncated = true;
        else
            JpegInputSeek(m_state.input, -2);
    }

    // A marker whose number would skip intervals is taken for the expected one when its own number is what was
    // damaged, not the data: the scan has no room for the intervals that it would skip, or the marker after it
    // counts on from the expected number rather than from its own.
    bool Misnumbered(int boundary, int number)
    {
        const int expected = m_progress.expected;
        if (number == expected)
            return false;
        const int interval = m_state.decoder.work.activeRestartInterval;
        const int skipped = (number - expected + kRestartNumbers) % kRestartNumbers;
        if (boundary / interval + skipped >= DivideUp(m_units, interval))
            return true;
        JpegInput& input = m_state.input;
        const std::uint64_t position = input.position;
        const int next = SearchMarker(input);
        input.position = position;
        return next == kRst0 + (expected + 1) % kRestartNumbers;
    }

    JpegState& m_state;
    int m_units;
    RestartProgress& m_progress;
};

// Runs the decode of at most one block on a register copy of the bits. False when it ran past the data.
template <class Decode>
bool DecodeBits(JpegState& state, Decode&& decode)
{
    JpegBitReader& bits = state.decoder.work.bits;
    JpegBitReaderEnsure(bits, state.input);
    BitUnpacker unpacker = bits.unpacker;
    decode(unpacker);
    bits.unpacker = unpacker;
    return bits.BitsLeft() >= 0;
}

// After the scan's last unit: the bytes up to the next marker are the scan's own, also those that damage, decoded
// into fewer bits, left unread.
void EndScanData(JpegState& state)
{
    JpegInput& input = state.input;
    JpegBitReaderStop(state.decoder.work.bits, input);
    if (JpegInputPeek(input) == kMarkerPrefix && JpegInputPeek(input, 1) != kStuffedZero)
        return;
    if (SearchMarker(input) != kNoByte)
        JpegInputSeek(input, -2);
}

// Stops the scan at `resumeMcu`: JpegDecodeRows answers kLostSync and leaves the phase as it is, and the next call
// resumes at the restart marker that follows.
[[noreturn]] void StopForResync(ScanCursor& cursor, LostStep step)
{
    cursor.lostStep = step;
    Fail(kLostSync);
}

// Decodes the scan's units from where the last call stopped up to `end` with `decode`, which is false when a unit ran
// past the data, and hands each unit whose data cannot be had to `lose`. The scan has `units` in all. With restart
// intervals, damage stops the call (StopForResync); without, it loses the rest of the scan.
template <class Decode, class Lose>
void DecodeUnits(JpegState& state, int units, int end, Decode&& decode, Lose&& lose)
{
    DecoderWork& work = state.decoder.work;
    ScanCursor& cursor = work.cursor;
    const int first = cursor.resumeMcu;
    Restarts restarts(state, units);
    if (cursor.lostStep != LostStep::None)
        cursor.skippedMcus = restarts.ResyncToMarker(cursor.resumeMcu, std::exchange(cursor.lostStep, LostStep::None));
    while (cursor.resumeMcu < end) {
        const int unit = cursor.resumeMcu;
        if (cursor.skippedMcus == 0) {
            if (!restarts.Before(unit))
                StopForResync(cursor, LostStep::MarkerDue);
            bool decoded = false;
            try {
                decoded = decode(unit);
            } catch (const Failure& failure) {
                // A code that no table has is damage where restarts can resume, or an early end where the caller
                // accepts one.
                if (failure.code != kBadCode || (work.activeRestartInterval == 0 && !state.Has(kAcceptEarlyEnd)))
                    throw;
            }
            if (decoded) {
                ++cursor.resumeMcu;
                continue;
            }
            if (work.activeRestartInterval != 0)
                StopForResync(cursor, LostStep::Damaged);
            work.truncated = true;
            JpegBitReaderStop(work.bits, state.input);
            cursor.skippedMcus = units - unit;
        }
        lose(unit);
        ++cursor.resumeMcu;
        --cursor.skippedMcus;
    }
    if (first < units && cursor.resumeMcu == units)
        EndScanData(state);
}

struct McuGrid {
    explicit McuGrid(const JpegState& state)
        : columns(DivideUp(state.width, state.mcuWidth)), rows(DivideUp(state.height, state.mcuHeight))
    {}

    int Units() const { return columns * rows; }

    // The first unit past a limit rectangle. Limits are whole MCUs of one MCU row, or whole MCU rows.
    int EndOf(const JpegState& state, const Rect& limit) const
    {
        return (DivideUp(limit.bottom, state.mcuHeight) - 1) * columns + DivideUp(limit.right, state.mcuWidth);
    }

    int columns;
    int rows;
};

void DecodeMcu(JpegState& state, std::int16_t* mcu, bool& decoded)
{
    for (int block = 0; block < state.blocksPerMcu && decoded; ++block) {
        const int c = state.blockComponent[block];
        decoded = DecodeBits(state, [&](BitUnpacker& bits) {
            JpegDecodeSequentialBlock(bits, mcu + block * kBlockSize, state.dcPredictor[c],
                                      state.installed.dc.Decoder(c), state.installed.ac.Decoder(c));
        });
    }
}

// The MCUs of an interleaved scan up to the end of the limit rectangle; those inside `window` go to the rows.
void DecodeInterleavedLimit(JpegState& state, DestinationRows rows, const Rect& window)
{
    const McuGrid grid(state);
    PixelSink sink(state, rows, window);
    std::vector<std::int16_t>& mcu = state.decoder.work.mcuBlocks;
    mcu.resize(JpegCoefficientsPerMcu(state));
    const auto decode = [&](int unit) {
        std::ranges::fill(mcu, 0);
        bool decoded = true;
        DecodeMcu(state, mcu.data(), decoded);
        if (decoded)
            sink.Put(mcu.data(), unit % grid.columns, unit / grid.columns);
        return decoded;
    };
    DecodeUnits(state, grid.Units(), grid.EndOf(state, state.bands.limit), decode,
                [&](int unit) { sink.PutLost(unit % grid.columns, unit / grid.columns); });
}

// What a worker does with one MCU row: the inverse transform and the conversion of the coefficients that the
// caller's thread decoded.
void ConvertBand(JpegState& state, const JpegBand& band, std::span<const std::int16_t> coefficients)
{
    PixelSink sink(state, DestinationRows(band.rows.data(), std::max(band.rect.Height(), 0)), band.rect);
    for (int x = band.firstMcu; x < band.endMcu; ++x)
        sink.Put(coefficients.data() + std::size_t(x) * JpegCoefficientsPerMcu(state), x, band.mcuRow);
    // The tracker holds the caller's image, of which a tile is a part. A row whose decode stopped short is entered
    // once, by the band that ends it.
    JpegRegionTracker* tracker = state.decoder.regionTracker.get();
    if (tracker != nullptr && !band.rect.Empty() && band.endMcu == DivideUp(state.width, state.mcuWidth))
        tracker->Add(band.rowOffset, band.columnOffset, band.rect);
}

bool WantsWorkers(const JpegState& state)
{
    constexpr int kFewestProcessors = 2;
    return state.Has(kUseThreads) && !state.Has(kProgressive) && !state.Has(kLossless) &&
           JpegGetProcessorCount() >= kFewestProcessors;
}

JpegWorkerPool& StartWorkers(JpegState& state)
{
    constexpr int kProcessorsForOneWorker = 2;
    constexpr int kMostWorkers = 2;
    auto& pool = state.decoder.threads;
    if (!pool) {
        pool = std::make_unique<JpegWorkerPool>(state);
        Check(pool->Start(JpegGetProcessorCount() == kProcessorsForOneWorker ? 1 : kMostWorkers));
        state.decoder.regionTracker = state.Has(kTrackRegions) ? std::make_unique<JpegRegionTracker>() : nullptr;
    }
    return *pool;
}

// The same with the transforms and conversions on worker threads: this thread decodes each MCU row into a task. The
// limit's rows are the caller's to reuse once the call returns, so every task of the limit ends before it does, and
// what was lost is painted after them: the pixels are those of the single-threaded path.
void DecodeInterleavedLimitThreaded(JpegState& state, DestinationRows rows, const Rect& window)
{
    JpegWorkerPool& pool = StartWorkers(state);
    const McuGrid grid(state);
    const std::size_t rowCoefficients = std::size_t(grid.columns) * JpegCoefficientsPerMcu(state);
    std::unique_ptr<CIDCTAndConvertTask> task;
    int taskRow = -1;
    const auto queue = [&] {
        if (task)
            pool.AddTask(std::move(task));
    };
    // Makes sure that the task in hand is the one of the unit's MCU row.
    const auto reach = [&](int unit) {
        const int row = unit / grid.columns;
        if (row == taskRow)
            return;
        queue();
        const Rect mcuRow{0, row * state.mcuHeight, state.width, (row + 1) * state.mcuHeight};
        JpegBand band{.rowOffset = state.decoder.work.originTop,
                      .columnOffset = state.decoder.work.originLeft,
                      .mcuRow = row,
                      .rect = Intersection(mcuRow, Intersection(window, state.Image())),
                      .firstMcu = unit % grid.columns,
                      .endMcu = grid.columns};
        for (int y = band.rect.top; y < band.rect.bottom; ++y)
            band.rows[y - band.rect.top] =
                rows[y - window.top] + RowBytes(band.rect.left - window.left, state.bitsPerPixel);
        task = pool.FreeList().Get(ConvertBand, band, rowCoefficients);
        Require(task != nullptr, kOutOfMemory);
        taskRow = row;
    };
    std::vector<int> lost;
    const auto decode = [&](int unit) {
        reach(unit);
        std::int16_t* mcu =
            task->Coefficients().data() + std::size_t(unit % grid.columns) * JpegCoefficientsPerMcu(state);
        bool decoded = true;
        DecodeMcu(state, mcu, decoded);
        return decoded;
    };
    const auto lose = [&](int unit) {
        reach(unit);
        lost.push_back(unit);
    };
    const int result =
        Guarded([&] { DecodeUnits(state, grid.Units(), grid.EndOf(state, state.bands.limit), decode, lose); });
    const ScanCursor& cursor = state.decoder.work.cursor;
    if (task && cursor.lostStep != LostStep::None && cursor.resumeMcu / grid.columns == taskRow)
        task->EndAt(cursor.resumeMcu % grid.columns); // the rest of its row comes with the call that resumes
    queue();
    pool.WaitQueued();
    // Also when the decode stopped for a resynchronisation: the rows are the caller's once the call returns.
    PixelSink sink(state, rows, window);
    for (const int unit : lost)
        sink.PutLost(unit % grid.columns, unit / grid.columns);
    Check(result);
    Check(pool.FirstTaskError());
}

// One scan into the coefficient store. A scan of one component codes only the blocks that hold its samples
// (T.81, A.2.2), so its units are counted by that component's own blocks.
void DecodeStoredScan(JpegState& state)
{
    const McuGrid grid(state);
    std::vector<int> rowStarts{0};
    for (int y = 0; y < grid.rows; ++y)
        rowStarts.push_back(rowStarts.back() + ScanRow(state, y * state.mcuHeight).McuCount());

    const Scan scan = state.scan;
    const bool sequential = state.Has(kSequentialScans);
    const auto decodeBlock = [&](BitUnpacker& bits, int c, std::int16_t* block) {
        const DecoderLookup* dc = scan.ss == 0 && scan.ah == 0 ? &state.installed.dc.Decoder(c) : nullptr;
        if (sequential)
            JpegDecodeSequentialBlock(bits, block, state.dcPredictor[c], *dc, state.installed.ac.Decoder(c));
        else if (scan.ss == 0)
            scan.ah == 0 ? JpegDecodeDcFirst(bits, scan, block, state.dcPredictor[c], *dc)
                         : JpegDecodeDcRefine(bits, scan, block);
        else if (scan.ah == 0)
            JpegDecodeAcFirst(bits, scan, block, state.eobRun, state.installed.ac.Decoder(c));
        else
            JpegDecodeAcRefine(bits, scan, block, state.eobRun, state.installed.ac.Decoder(c));
    };
    int y = 0;
    const auto rowOf = [&](int unit) {
        while (unit >= rowStarts[y + 1])
            ++y;
        return ScanRow(state, y * state.mcuHeight);
    };
    const auto decode = [&](int unit) {
        const ScanRow row = rowOf(unit);
        std::int16_t* const coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        bool decoded = true;
        row.ForEachBlock(coefficients, unit - rowStarts[y], [&](int c, std::int16_t* block) {
            decoded = decoded && DecodeBits(state, [&](BitUnpacker& bits) { decodeBlock(bits, c, block); });
        });
        return decoded;
    };
    // An MCU that a scan lost any data of is shown as lost, whatever the other scans give it.
    std::vector<std::uint8_t>& lostMcus = state.decoder.work.lostMcus;
    const auto lose = [&](int unit) {
        const ScanRow row = rowOf(unit);
        lostMcus.resize(grid.Units());
        lostMcus[std::size_t(y) * grid.columns + row.McuColumn(unit - rowStarts[y])] = 1;
    };
    DecodeUnits(state, rowStarts.back(), rowStarts.back(), decode, lose);
}

// The image as the store holds it, in the part of the limit rectangle that `window` is.
void OutputStoredCoefficients(JpegState& state, DestinationRows rows, const Rect& window)
{
    PixelSink sink(state, rows, window);
    const std::vector<std::uint8_t>& lostMcus = state.decoder.work.lostMcus;
    const int columns = DivideUp(state.width, state.mcuWidth);
    for (int y = window.top / state.mcuHeight; y < DivideUp(window.bottom, state.mcuHeight); ++y) {
        const std::int16_t* coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        for (int x = window.left / state.mcuWidth; x < DivideUp(window.right, state.mcuWidth); ++x) {
            if (!lostMcus.empty() && lostMcus[std::size_t(y) * columns + x])
                sink.PutLost(x, y);
            else
                sink.Put(coefficients + x * JpegCoefficientsPerMcu(state), x, y);
        }
    }
}

// T.81, Table H.1, in 32 bits so that no sum of two samples overflows.
int Predict(int predictor, int a, int b, int c)
{
    switch (predictor) {
    case 1:
        return a;
    case 2:
        return b;
    case 3:
        return c;
    case 4:
        return a + b - c;
    case 5:
        return a + ((b - c) >> 1);
    case 6:
        return b + ((a - c) >> 1);
    default:
        return (a + b) / 2;
    }
}

// Scans of some of the components of a lossless frame each write their own samples of every row (T.81, H.1.1), so
// the rows are gathered in the store, one line of pixels after another, before any is delivered.
bool LosslessRowsStored(const JpegState& state)
{
    return state.Has(kLossless) && state.scan.scanCount < state.componentCount;
}

std::uint8_t* StoredLine(JpegState& state, int y)
{
    const std::size_t bytes = RowBytes(state.width, state.bitsPerPixel);
    std::span<std::byte> line;
    const int result = JpegBigBufMap(state.bigBuffer.get(), std::uint64_t{bytes} * y, bytes, line);
    Require(result == kSuccess, result);
    return reinterpret_cast<std::uint8_t*>(line.data());
}

// Packs columns [left, right) of the samples into `row`, which starts at pixel `left`. A scan of some of the
// components leaves the others' bytes as they are, so the pixels are read back first.
void PutLosslessSamples(const JpegState& state, std::uint8_t* row, int left, int right,
                        const std::vector<std::uint16_t>& samples, std::vector<std::uint8_t>& packed)
{
    const int bits = state.bitsPerPixel;
    JpegCopyPixels(packed.data(), left, row, 0, right - left, bits);
    JpegLosslessPackRow(state, packed.data(), samples.data(), right);
    JpegCopyPixels(row, 0, packed.data(), left, right - left, bits);
}

// A lossless scan, row by row, up to the end of the limit rectangle: straight into the caller's rows, or into the
// store. Each sample is an MCU. After a restart the row is coded as the first row of an image is (T.81, H.1.2.1).
void DecodeLosslessLimit(JpegState& state, DestinationRows rows, const Rect& window, bool stored)
{
    const Scan scan = state.scan;
    const int width = state.width;
    const int count = scan.scanCount;
    LosslessRows& lines = state.decoder.work.lossless;
    const std::size_t samples = std::size_t(width) * count;
    if (lines.above.size() != samples) {
        lines = {std::vector<std::uint16_t>(samples), std::vector<std::uint16_t>(samples),
                 std::vector<std::uint8_t>(RowBytes(width, state.bitsPerPixel) + 1), std::vector<std::uint8_t>(width),
                 0};
    }
    const int reset = JpegPredictorReset(state);
    // Puts the row's samples where they go, and paints those whose data was lost.
    // Each sample is an MCU, so the squares of the pattern lie on the image's own grid.
    const auto putRow = [&](std::uint8_t* row, int left, int right, int y) {
        PutLosslessSamples(state, row, left, right, lines.current, lines.packed);
        for (int x = left; x < right; ++x) {
            if (lines.lost[x])
                JpegFillChecker(state, row, left, x, x + 1, 0, y);
        }
    };
    // Ends a sample's row where the caller's part of it ends, and the image's.
    const auto rowDone = [&](int x, int y) {
        if (stored && x == width - 1)
            putRow(StoredLine(state, y), 0, width, y);
        else if (!stored && x == window.right - 1 && y >= window.top && y < window.bottom)
            putRow(rows[y - window.top], window.left, window.right, y);
        if (x == width - 1) {
            std::swap(lines.above, lines.current);
            std::ranges::fill(lines.lost, 0);
        }
    };
    const auto decodeSample = [&](BitUnpacker& bits, int unit) {
        const int x = unit % width;
        const int y = unit / width;
        const int interval = state.decoder.work.activeRestartInterval;
        if (interval != 0 && unit % interval == 0)
            lines.firstUnit = unit;
        const bool firstRow = y == 0 || unit - x <= lines.firstUnit;
        for (int i = 0; i < count; ++i) {
            const int c = scan.scanComp[i];
            const std::size_t at = std::size_t(x) * count + i;
            int prediction;
            if (x == 0 || (firstRow && unit == lines.firstUnit))
                prediction = firstRow || state.Has(kResetEachRow) ? reset : lines.above[at];
            else if (firstRow)
                prediction = lines.current[at - count];
            else
                prediction = Predict(scan.ss, lines.current[at - count], lines.above[at], lines.above[at - count]);
            const int difference = JpegDecodeDifference(bits, state.installed.dc.Decoder(c));
            lines.current[at] = static_cast<std::uint16_t>(prediction + difference);
        }
        rowDone(x, y);
    };
    const auto decode = [&](int unit) {
        return DecodeBits(state, [&](BitUnpacker& bits) { decodeSample(bits, unit); });
    };
    const auto lose = [&](int unit) {
        const int x = unit % width;
        std::fill_n(lines.current.begin() + std::ptrdiff_t(x) * count, count, 0);
        lines.lost[x] = 1;
        rowDone(x, unit / width);
    };
    const int end = stored ? width * state.height : (state.bands.limit.bottom - 1) * width + state.bands.limit.right;
    DecodeUnits(state, width * state.height, end, decode, lose);
}

void OutputStoredLines(JpegState& state, DestinationRows rows, const Rect& window)
{
    for (int y = window.top; y < window.bottom; ++y)
        JpegCopyPixels(rows[y - window.top], 0, StoredLine(state, y), window.left, window.Width(), state.bitsPerPixel);
}

void StartScan(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    JpegInstallScanTables(state);
    work.activeRestartInterval = state.restartInterval;
    work.cursor = {};
    work.lossless = {};
    JpegBitReaderFill(work.bits, state.input);
    JpegResetPredictors(state);
}

// A frame of one scan ends there; what follows its EOI is the next image's.
void SkipToEnd(JpegState& state)
{
    if (state.decoder.work.truncated)
        return;
    const std::uint64_t end = state.input.position;
    if (JpegReadMarkerCode(state.input) != kEoi)
        state.input.position = end;
}

Rect Window(const JpegState& state)
{
    return Intersection(state.bands.limit, state.region);
}

// Steps from the limit rectangle just done to the next. False at the end of the image.
bool NextLimit(JpegState& state)
{
    const JpegBands& bands = state.bands;
    do {
        if (JpegNextBandSize(state) == BandStep::ImageDone)
            return false;
    } while (bands.limit.Contains(bands.band.left, bands.band.top));
    JpegResetBandCounters(state);
    return true;
}

// Whether no limit from the current one on holds pixels of the region. Limits within a tile run down the tile
// before the next tile of its row begins, so only below the region in its last column of tiles are they all past it.
bool PastRegion(const JpegState& state)
{
    const JpegBands& bands = state.bands;
    const Rect& region = state.region;
    return bands.limit.top >= region.bottom && (bands.tile.top >= region.bottom || bands.tile.right >= region.right);
}

// Goes on to the first limit rectangle that holds pixels of the region, which is the one that the caller's rows are
// for next. False when none is left.
bool SeekVisibleLimit(JpegState& state)
{
    while (Window(state).Empty()) {
        if (PastRegion(state) || !NextLimit(state))
            return false;
    }
    return true;
}

bool AdvanceLimit(JpegState& state)
{
    return NextLimit(state) && SeekVisibleLimit(state);
}

bool RewindToVisibleLimit(JpegState& state)
{
    JpegRewindBands(state);
    return SeekVisibleLimit(state);
}

// Every component needs its dequantisation for an output from the store, also one that no scan has reached yet:
// its coefficients are all zero, so any steps serve.
void InstallOutputTables(JpegState& state)
{
    const StreamTables& tables = state.decoder.work.tables;
    QuantTable unit;
    unit.fill(1);
    PerComponent<std::optional<QuantTable>> quant;
    for (int c = 0; c < state.componentCount; ++c) {
        const int id = tables.quantTableOf[c];
        quant[c] = tables.quantDefined[id] ? tables.quant[id] : unit;
    }
    JpegInstallTables(state.installed.quant, quant, Direction::Decode);
}

// Decodes scans into the store until the image is to be shown: after a scan that the display policy names, or at the
// end of the frame.
void DecodeStoredScans(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    for (;;) {
        const bool shown = work.showScan;
        if (state.Has(kLossless))
            DecodeLosslessLimit(state, {}, {}, true);
        else
            DecodeStoredScan(state);
        const bool more = !work.truncated && (!state.Has(kLossless) || state.scan.scanCount < state.componentCount) &&
                          JpegReadNextScan(state);
        if (!more) {
            state.phase = Phase::FinalOutput;
            break;
        }
        StartScan(state);
        if (shown)
            break;
    }
    if (!state.Has(kLossless))
        InstallOutputTables(state);
    work.stage = DecodeStage::Output;
}

// The output pass from the store has ended: after the last scan the image is done; after one that was shown the
// next call decodes the scans that follow.
void EndOutputPass(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    if (state.phase == Phase::FinalOutput) {
        SkipToEnd(state);
        work.stage = DecodeStage::Done;
        return;
    }
    work.stage = DecodeStage::Scans;
    RewindToVisibleLimit(state);
}

// One tile's part of the limit rectangle, in the tile's own coordinates. A tile is an image of its own in the stream:
// a stored one has all its scans read at its first part, and the tile's parts come from the store.
void DecodeTilePart(JpegState& state, DestinationRows rows, bool first)
{
    DecoderWork& work = state.decoder.work;
    // A call that resumes after lost data goes on with the tile's decode where it stopped.
    if (first && work.cursor.lostStep == LostStep::None) {
        work.tileTruncated = work.tileTruncated || work.truncated;
        work.truncated = false;
        work.lostMcus.clear();
        StartScan(state);
        work.stored = state.Has(kProgressive) || LosslessRowsStored(state);
        work.stage = work.stored ? DecodeStage::Output : DecodeStage::Scans;
        if (work.stored) {
            JpegCreateBigBuffer(state);
            // Only the whole image is shown: a tile's scans are not those of the image.
            state.phase = Phase::Decoding;
        }
    }
    if (first && work.stored) {
        while (state.phase != Phase::FinalOutput)
            DecodeStoredScans(state);
    }
    const Rect window = Window(state);
    if (window.Empty())
        return; // a frame smaller than its tile holds none of the region's pixels
    if (work.stored)
        state.Has(kLossless) ? OutputStoredLines(state, rows, window) : OutputStoredCoefficients(state, rows, window);
    else if (state.Has(kLossless))
        DecodeLosslessLimit(state, rows, window, false);
    else if (WantsWorkers(state))
        DecodeInterleavedLimitThreaded(state, rows, window);
    else
        DecodeInterleavedLimit(state, rows, window);
}

Rect DecodeTiledLimit(JpegState& state, DestinationRows rows)
{
    DecoderWork& work = state.decoder.work;
    if (work.stage == DecodeStage::Done || !SeekVisibleLimit(state)) {
        work.stage = DecodeStage::Done;
        work.truncated = work.truncated || work.tileTruncated;
        return kNoProgress;
    }
    const Rect window = Window(state);
    Require(rows.size() >= std::size_t(window.Height()), kBadRegion);
    JpegDecodeTiledLimit(state, rows, DecodeTilePart);
    if (!AdvanceLimit(state)) {
        work.stage = DecodeStage::Done;
        work.truncated = work.truncated || work.tileTruncated;
    }
    return window;
}

// Delivers the next limit rectangle that holds pixels of the region, and gives its part of the region; empty when the
// image is done.
Rect DecodeLimit(JpegState& state, DestinationRows rows)
{
    DecoderWork& work = state.decoder.work;
    if (JpegIsTiled(state))
        return DecodeTiledLimit(state, rows);
    if (work.stage == DecodeStage::Start) {
        StartScan(state);
        work.stored = state.Has(kProgressive) || LosslessRowsStored(state);
        if (work.stored)
            JpegCreateBigBuffer(state);
        work.stage = DecodeStage::Scans;
    }
    if (work.stored && work.stage == DecodeStage::Scans) {
        DecodeStoredScans(state);
        if (!RewindToVisibleLimit(state))
            EndOutputPass(state);
        return work.stage == DecodeStage::Done ? kNoProgress : DecodeLimit(state, rows);
    }
    if (work.stage == DecodeStage::Done || !SeekVisibleLimit(state)) {
        work.stage = DecodeStage::Done;
        return kNoProgress;
    }
    const Rect window = Window(state);
    Require(rows.size() >= std::size_t(window.Height()), kBadRegion);
    if (work.stage == DecodeStage::Output) {
        state.Has(kLossless) ? OutputStoredLines(state, rows, window) : OutputStoredCoefficients(state, rows, window);
        if (!AdvanceLimit(state))
            EndOutputPass(state);
        return window;
    }
    if (state.Has(kLossless))
        DecodeLosslessLimit(state, rows, window, false);
    else if (WantsWorkers(state))
        DecodeInterleavedLimitThreaded(state, rows, window);
    else
        DecodeInterleavedLimit(state, rows, window);
    if (!AdvanceLimit(state)) {
        SkipToEnd(state);
        work.stage = DecodeStage::Done;
    }
    return window;
}

} // namespace

void JpegSetFourComponentKind(JpegState& state)
{
    state.flags2 &= ~(kCmyk | kYcck);
    if (state.componentCount != 4)
        return;
    // Adobe's segment tells whether the inks went through the colour transform; without it they are plain.
    if (state.Has(kAdobeSegment))
        state.flags2 |= state.decoder.work.adobeTransform != 0 ? kYcck : kCmyk;
    else
        state.flags2 |= kCmyk;
}

namespace {

void ReadHeaders(JpegState& state)
{
    Require(state.phase == Phase::Idle, kAlreadyCoding);
    Require(state.input.readCallback != nullptr, kNoCallback);
    JpegInputRewind(state.input);
    state.decoder.work = {};
    if (state.dialect == kDialectJpeg || state.dialect == kDialectMaskedTiles)
        JpegReadHeaderMarkers(state);
    else if (state.dialect == kDialectQzr && (state.Has(kVideoStream) || state.Has(kExampleTables)))
        JpegReadRawHeader(state);
    else if (state.dialect == kDialectQzr)
        JpegReadQzrHeader(state);
    else
        Fail(kBadFormat);
    JpegSetFourComponentKind(state);
}

// Checks the region and lays the image out in limit rectangles, the first of them holding pixels of the region.
void SettleBands(JpegState& state)
{
    Rect& region = state.region;
    Require(region.left < state.width && region.top < state.height && region.left >= 0 && region.top >= 0, kBadRegion);
    Require(std::int64_t{region.left} * state.bitsPerPixel % 8 == 0, kBadRegion);
    region = Intersection(region, state.Image());
    Require(!region.Empty(), kBadRegion);
    JpegCheckGeometry(state);
    SeekVisibleLimit(state);
}

} // namespace

int JpegReadHeaderOnly(JpegState& state)
{
    const int result = Guarded([&] { ReadHeaders(state); });
    // The query tells a JPEG-LS stream apart from other streams that the decoder does not read.
    return result == kBadFormat && state.decoder.work.jpegLsSeen ? kJpegLs : result;
}

int JpegDecodeBegin(JpegState& state)
{
    return Guarded([&] {
        ReadHeaders(state);
        // The matrix mode is one of YCbCr: R, G, B and the plain converters' streams are none.
        if (state.componentCount != 3 || state.Has(kPlainConverters) || state.Has(kStoredAsRgb))
            state.flags &= ~kMatrixColour;
        // A channel order that names a component the frame lacks falls back to the frame's own order.
        auto& order = state.decoder.channelOrder;
        if (order && std::ranges::any_of(*order, [&](int c) { return c < 0 || c >= state.componentCount; }))
            order = std::array{0, 1, 2};
        JpegSetupCodingMode(state, Direction::Decode);
        JpegPrepareTiles(state);
        SettleBands(state);
        state.phase = Phase::Decoding;
    });
}

int JpegDecodeSetHeight(JpegState& state, int height)
{
    return Guarded([&] {
        Require(state.phase == Phase::Decoding && state.decoder.work.stage == DecodeStage::Start, kAlreadyCoding);
        Require(height > 0 && height <= state.height, kBadImageSize);
        state.height = height;
        SettleBands(state);
    });
}

int JpegDecodeRows(JpegState& state, DestinationRows rows, JpegScanProgress& progress)
{
    progress = kNoProgress;
    if (state.phase != Phase::Decoding && state.phase != Phase::FinalOutput)
        return kOk;
    const int result = Guarded([&] { progress = DecodeLimit(state, rows); });
    if (result == kLostSync && state.decoder.work.cursor.lostStep != LostStep::None) {
        // The data lost step with its restart markers. The phase stays: the next call resumes the same limit
        // rectangle at the marker where the data can be followed again, and paints what was lost before it.
        progress = Window(state);
        return kLostSync;
    }
    if (result != kOk) {
        state.phase = Phase::Idle;
        return result;
    }
    if (!progress.Empty())
        return kOk;
    state.phase = Phase::Idle;
    return state.decoder.work.truncated ? kLostSync : kOk;
}

int JpegDecodeImage(JpegState& state, DestinationRows image)
{
    const Rect region = state.region;
    bool lostStep = false;
    for (;;) {
        const Rect window = Intersection(state.bands.limit, region);
        const Rect part{window.left - region.left, window.top - region.top, window.right - region.left,
                        window.bottom - region.top};
        std::vector<std::uint8_t*> rows;
        if (!part.Empty())
            rows = JpegRowsOf(image, part, state.bitsPerPixel);
        JpegScanProgress progress;
        const int result = JpegDecodeRows(state, rows, progress);
        if (result == kLostSync && state.phase != Phase::Idle) {
            lostStep = true;
            continue; // the same rows again, for the rest of them
        }
        if (result != kOk || progress.Empty())
            return result == kOk && lostStep ? kLostSync : result;
    }
}

std::uint64_t JpegDecodedLength(const JpegState& state)
{
    return state.input.position;
}

} // namespace vorn::jpeg
