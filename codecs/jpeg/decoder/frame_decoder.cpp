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
// marker that is found next tells how many further intervals were lost.
class Restarts {
public:
    Restarts(JpegState& state, int units) : m_state(state), m_units(units) { StartScan(); }

    // Before unit `unit` of the scan: the number of units from it on that are lost (all that are left at the end of
    // the data).
    int Before(int unit)
    {
        const int interval = m_state.decoder.work.activeRestartInterval;
        if (interval == 0 || unit == 0 || unit % interval != 0 || std::exchange(m_synced, false))
            return 0;
        JpegInput& input = m_state.input;
        if (MarkerMayBeMissing() && !JpegOnlyFillBitsLeft(Bits(), input) && !RestartAhead())
            return 0; // the data goes on as if no restart were due
        JpegBitReaderStop(Bits(), input);
        const int marker = JpegReadMarkerCode(input);
        if (marker == kRst0 + m_expected) {
            Restart(marker);
            return 0;
        }
        const int lost = Lost(unit, marker == kNoByte ? SearchMarker(input) : marker);
        m_synced = lost > 0;
        return lost;
    }

    // After damage within unit `unit`: the units lost from it on.
    int Damaged(int unit)
    {
        JpegBitReaderStop(Bits(), m_state.input);
        const int interval = m_state.decoder.work.activeRestartInterval;
        if (interval == 0)
            return m_units - unit;
        const int toBoundary = interval - unit % interval;
        const int lost = Lost(unit + toBoundary, SearchMarker(m_state.input));
        m_synced = true;
        return std::min(toBoundary + lost, m_units - unit);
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
        if (m_markerAhead < position) {
            const int marker = SearchMarker(input);
            const bool resumes = IsRestart(marker) || marker == kSos || marker == kDri;
            m_markerAhead = resumes ? input.position : kNoMarkerAhead;
            input.position = position;
        }
        return m_markerAhead != kNoMarkerAhead;
    }

    void StartScan()
    {
        m_expected = 0;
        m_synced = false;
        JpegResetPredictors(m_state);
    }

    void Restart(int marker)
    {
        m_expected = (marker - kRst0 + 1) % kRestartNumbers;
        JpegBitReaderFill(Bits(), m_state.input);
        JpegResetPredictors(m_state);
    }

    int Lost(int unit, int marker)
    {
        if (!IsRestart(marker)) {
            m_state.decoder.work.truncated = true;
            return m_units - unit;
        }
        const int skipped = (marker - kRst0 - m_expected + kRestartNumbers) % kRestartNumbers;
        Restart(marker);
        return std::min(skipped * m_state.decoder.work.activeRestartInterval, m_units - unit);
    }

    JpegState& m_state;
    int m_units;
    int m_expected = 0;
    bool m_synced = false;
    static constexpr std::uint64_t kNoMarkerAhead = UINT64_MAX;
    std::uint64_t m_markerAhead = 0; // just past the marker that the last search found; none searched for yet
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

// Decodes units 0 to `units` - 1 with `decode`, which is false when a unit ran past the data, and hands each unit
// whose data cannot be had to `lose`.
template <class Decode, class Lose>
void DecodeUnits(JpegState& state, int units, Decode&& decode, Lose&& lose)
{
    Restarts restarts(state, units);
    for (int unit = 0; unit < units;) {
        int lostUnits = restarts.Before(unit);
        if (lostUnits == 0) {
            bool decoded = false;
            try {
                decoded = decode(unit);
            } catch (const Failure& failure) {
                if (failure.code != kBadCode || state.decoder.work.activeRestartInterval == 0)
                    throw;
            }
            if (decoded) {
                ++unit;
                continue;
            }
            if (state.decoder.work.activeRestartInterval == 0)
                state.decoder.work.truncated = true;
            lostUnits = restarts.Damaged(unit);
        }
        for (const int end = unit + lostUnits; unit < end; ++unit)
            lose(unit);
    }
    JpegBitReaderStop(state.decoder.work.bits, state.input);
}

struct McuGrid {
    explicit McuGrid(const JpegState& state)
        : columns(DivideUp(state.width, state.mcuWidth)), rows(DivideUp(state.height, state.mcuHeight))
    {}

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

void DecodeInterleavedScan(JpegState& state, DestinationRows rows)
{
    const McuGrid grid(state);
    PixelSink sink(state, rows);
    std::vector<std::int16_t>& mcu = state.decoder.work.mcuBlocks;
    mcu.assign(JpegCoefficientsPerMcu(state), 0);
    const auto decode = [&](int unit) {
        std::ranges::fill(mcu, 0);
        bool decoded = true;
        DecodeMcu(state, mcu.data(), decoded);
        if (decoded)
            sink.Put(mcu.data(), unit % grid.columns, unit / grid.columns);
        return decoded;
    };
    DecodeUnits(state, grid.columns * grid.rows, decode,
                [&](int unit) { sink.PutLost(unit % grid.columns, unit / grid.columns); });
}

// What a worker does with one MCU row: the inverse transform and the conversion of the coefficients that the
// caller's thread decoded.
void ConvertBand(JpegState& state, const JpegBand& band, std::span<const std::int16_t> coefficients)
{
    PixelSink sink(state, DestinationRows(band.rows.data(), kBandRowPointers), band.rect.top);
    for (int x = band.firstMcu; x < band.endMcu; ++x)
        sink.Put(coefficients.data() + std::size_t(x) * JpegCoefficientsPerMcu(state), x, band.rowOffset);
    if (JpegRegionTracker* tracker = state.decoder.regionTracker.get())
        tracker->Add(0, 0, Intersection(band.rect, state.Image()));
}

bool WantsWorkers(const JpegState& state)
{
    constexpr int kFewestProcessors = 2;
    return state.Has(kUseThreads) && !state.Has(kProgressive) && !state.Has(kLossless) &&
           JpegGetProcessorCount() >= kFewestProcessors;
}

// The same with the transforms and conversions on worker threads: this thread decodes each MCU row into a task, and
// paints what was lost once every task has run, so the pixels are those of the single-threaded path.
void DecodeInterleavedScanThreaded(JpegState& state, DestinationRows rows)
{
    constexpr int kProcessorsForOneWorker = 2;
    constexpr int kMostWorkers = 2;
    auto& pool = state.decoder.threads;
    pool = std::make_unique<JpegWorkerPool>(state);
    Check(pool->Start(JpegGetProcessorCount() == kProcessorsForOneWorker ? 1 : kMostWorkers));
    state.decoder.regionTracker = state.Has(kTrackRegions) ? std::make_unique<JpegRegionTracker>() : nullptr;

    const McuGrid grid(state);
    const std::size_t rowCoefficients = std::size_t(grid.columns) * JpegCoefficientsPerMcu(state);
    std::unique_ptr<CIDCTAndConvertTask> task;
    int taskRow = -1;
    const auto queue = [&] {
        if (task)
            pool->AddTask(std::move(task));
    };
    // Makes sure that the task in hand is the one of the unit's MCU row.
    const auto reach = [&](int unit) {
        const int row = unit / grid.columns;
        if (row == taskRow)
            return;
        queue();
        JpegBand band{.rowOffset = row,
                      .rect = {0, row * state.mcuHeight, state.width, (row + 1) * state.mcuHeight},
                      .firstMcu = 0,
                      .endMcu = grid.columns};
        const Rect region = Intersection(state.region, state.Image());
        for (int y = 0; y < kBandRowPointers && band.rect.top + y < state.height; ++y) {
            if (region.Contains(region.left, band.rect.top + y))
                band.rows[y] = rows[band.rect.top + y - region.top];
        }
        task = pool->FreeList().Get(ConvertBand, band, rowCoefficients);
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
    const int result = Guarded([&] { DecodeUnits(state, grid.columns * grid.rows, decode, lose); });
    queue();
    pool->WaitAll();
    Check(result);
    Check(pool->FirstTaskError());
    PixelSink sink(state, rows);
    for (const int unit : lost)
        sink.PutLost(unit % grid.columns, unit / grid.columns);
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
    const auto decode = [&](int unit) {
        while (unit >= rowStarts[y + 1])
            ++y;
        const ScanRow row(state, y * state.mcuHeight);
        std::int16_t* const coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        bool decoded = true;
        row.ForEachBlock(coefficients, unit - rowStarts[y], [&](int c, std::int16_t* block) {
            decoded = decoded && DecodeBits(state, [&](BitUnpacker& bits) { decodeBlock(bits, c, block); });
        });
        return decoded;
    };
    DecodeUnits(state, rowStarts.back(), decode, [](int) {});
}

void OutputStore(JpegState& state, DestinationRows rows)
{
    const McuGrid grid(state);
    PixelSink sink(state, rows);
    for (int y = 0; y < grid.rows; ++y) {
        const std::int16_t* coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        for (int x = 0; x < grid.columns; ++x)
            sink.Put(coefficients + x * JpegCoefficientsPerMcu(state), x, y);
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

// Packs a whole row, and hands the caller the part of it that the region holds. A scan of some of the components
// leaves the others' bytes as they are, so the row is read back first.
void PutLosslessRow(const JpegState& state, DestinationRows rows, int y, const std::vector<std::uint16_t>& samples,
                    std::vector<std::uint8_t>& packed)
{
    const Rect region = Intersection(state.region, state.Image());
    if (y < region.top || y >= region.bottom)
        return;
    const int bits = state.bitsPerPixel;
    std::uint8_t* row = rows[y - region.top];
    JpegCopyPixels(packed.data(), region.left, row, 0, region.Width(), bits);
    JpegLosslessPackRow(state, packed.data(), samples.data(), state.width);
    JpegCopyPixels(row, 0, packed.data(), region.left, region.Width(), bits);
}

// A lossless scan, row by row straight into the caller's rows. Each sample is an MCU. After a restart the row is coded
// as the first row of an image is (T.81, H.1.2.1).
void DecodeLosslessScan(JpegState& state, DestinationRows rows)
{
    const Scan scan = state.scan;
    const int width = state.width;
    const int count = scan.scanCount;
    std::vector<std::uint16_t> above(std::size_t(width) * count);
    std::vector<std::uint16_t> current(above.size());
    const int reset = JpegPredictorReset(state);
    std::vector<std::uint8_t> packed(RowBytes(width, state.bitsPerPixel) + 1);
    int firstUnit = 0; // of the interval in progress

    const auto decodeSample = [&](BitUnpacker& bits, int unit) {
        const int x = unit % width;
        const int y = unit / width;
        const int interval = state.decoder.work.activeRestartInterval;
        if (interval != 0 && unit % interval == 0)
            firstUnit = unit;
        const bool firstRow = y == 0 || unit - x <= firstUnit;
        for (int i = 0; i < count; ++i) {
            const int c = scan.scanComp[i];
            const std::size_t at = std::size_t(x) * count + i;
            int prediction;
            if (x == 0 || (firstRow && unit == firstUnit))
                prediction = firstRow || state.Has(kResetEachRow) ? reset : above[at];
            else if (firstRow)
                prediction = current[at - count];
            else
                prediction = Predict(scan.ss, current[at - count], above[at], above[at - count]);
            const int difference = JpegDecodeDifference(bits, state.installed.dc.Decoder(c));
            current[at] = static_cast<std::uint16_t>(prediction + difference);
        }
        if (x == width - 1) {
            PutLosslessRow(state, rows, y, current, packed);
            std::swap(above, current);
        }
    };
    const auto decode = [&](int unit) {
        return DecodeBits(state, [&](BitUnpacker& bits) { decodeSample(bits, unit); });
    };
    const auto lose = [&](int unit) {
        if (unit % width == width - 1) {
            std::ranges::fill(current, 0);
            PutLosslessRow(state, rows, unit / width, current, packed);
            std::swap(above, current);
        }
    };
    DecodeUnits(state, width * state.height, decode, lose);
}

void StartScan(JpegState& state)
{
    JpegInstallScanTables(state);
    state.decoder.work.activeRestartInterval = state.restartInterval;
    JpegBitReaderFill(state.decoder.work.bits, state.input);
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

void DecodeFrame(JpegState& state, DestinationRows rows)
{
    if (state.Has(kLossless)) {
        // Scans of some of the components each write their own samples of the rows (T.81, H.1.1).
        for (bool more = true; more && !state.decoder.work.truncated;) {
            DecodeLosslessScan(state, rows);
            more = state.scan.scanCount < state.componentCount && JpegReadNextScan(state);
            if (more)
                StartScan(state);
        }
        SkipToEnd(state);
        return;
    }
    if (!state.Has(kProgressive)) {
        if (WantsWorkers(state))
            DecodeInterleavedScanThreaded(state, rows);
        else
            DecodeInterleavedScan(state, rows);
        SkipToEnd(state);
        return;
    }
    JpegCreateBigBuffer(state);
    for (bool more = true; more && !state.decoder.work.truncated;) {
        DecodeStoredScan(state);
        more = JpegReadNextScan(state);
        if (more)
            StartScan(state);
    }
    // Every component needs its table for the output, also one that no scan reached.
    for (int c = 0; c < state.componentCount; ++c)
        state.scan.scanComp[c] = c;
    state.scan.scanCount = state.componentCount;
    state.scan.ss = 1;
    state.scan.se = 0;
    JpegInstallScanTables(state);
    OutputStore(state, rows);
}

} // namespace

void JpegDecodeImage(JpegState& state, DestinationRows rows)
{
    StartScan(state);
    DecodeFrame(state, rows);
}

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
        state.phase = Phase::Decoding;
    });
}

int JpegDecodeRows(JpegState& state, DestinationRows rows, JpegScanProgress& progress)
{
    progress = kNoProgress;
    if (state.phase != Phase::Decoding)
        return kOk;
    const int result = Guarded([&] {
        Rect& region = state.region;
        Require(region.left < state.width && region.top < state.height && region.left >= 0 && region.top >= 0,
                kBadRegion);
        Require(std::int64_t{region.left} * state.bitsPerPixel % 8 == 0, kBadRegion);
        region = Intersection(region, state.Image());
        Require(!region.Empty() && rows.size() >= std::size_t(region.Height()), kBadRegion);
        if (JpegIsTiled(state))
            JpegDecodeTiles(state, rows);
        else
            JpegDecodeImage(state, rows);
    });
    state.phase = Phase::Idle;
    if (result != kOk)
        return result;
    progress = state.region;
    return state.decoder.work.truncated ? kLostSync : kOk;
}

std::uint64_t JpegDecodedLength(const JpegState& state)
{
    return state.input.position;
}

} // namespace vorn::jpeg
