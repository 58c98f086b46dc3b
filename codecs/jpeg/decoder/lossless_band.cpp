#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/lossless_rows.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/entropy_decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "codecs/jpeg/decoder/scan_units.h"

namespace vorn::jpeg {
namespace {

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

} // namespace

// Scans of some of the components of a lossless frame each write their own samples of every row (T.81, H.1.1), so
// the rows are gathered in the store, one line of pixels after another, before any is delivered.
bool JpegLosslessRowsStored(const JpegState& state)
{
    return state.Has(kLossless) && state.scan.scanCount < state.componentCount;
}

// A lossless scan, row by row, up to the end of the limit rectangle: straight into the caller's rows, or into the
// store. Each sample is an MCU. After a restart the row is coded as the first row of an image is (T.81, H.1.2.1).
void JpegDecodeLosslessBand(JpegState& state, DestinationRows rows, const Rect& window, bool stored)
{
    const Scan scan = state.scan;
    const int width = state.width;
    const int count = scan.scanCount;
    LosslessRows& lines = state.decoder.work.lossless;
    const std::size_t samples = std::size_t(width) * count;
    if (lines.losslessPrevRow.size() != samples) {
        lines = {std::vector<std::uint16_t>(samples), std::vector<std::uint16_t>(samples),
                 std::vector<std::uint8_t>(RowBytes(width, state.bitsPerPixel) + 1), std::vector<std::uint8_t>(width),
                 0};
    }
    const int reset = JpegPredictorReset(state);
    // Puts the row's samples where they go, and paints those whose data was lost.
    // Each sample is an MCU, so the squares of the pattern lie on the image's own grid.
    const auto putRow = [&](std::uint8_t* row, int left, int right, int y) {
        PutLosslessSamples(state, row, left, right, lines.losslessRow, lines.packed);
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
            std::swap(lines.losslessPrevRow, lines.losslessRow);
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
                prediction = firstRow || state.Has(kResetEachRow) ? reset : lines.losslessPrevRow[at];
            else if (firstRow)
                prediction = lines.losslessRow[at - count];
            else
                prediction = Predict(scan.ss, lines.losslessRow[at - count], lines.losslessPrevRow[at],
                                     lines.losslessPrevRow[at - count]);
            const int difference = JpegDecodeDifference(bits, state.installed.dc.Decoder(c));
            lines.losslessRow[at] = static_cast<std::uint16_t>(prediction + difference);
        }
        rowDone(x, y);
    };
    const auto decode = [&](int unit) {
        return JpegDecodeBits(state, [&](BitUnpacker& bits) { decodeSample(bits, unit); });
    };
    const auto lose = [&](int unit) {
        const int x = unit % width;
        std::fill_n(lines.losslessRow.begin() + std::ptrdiff_t(x) * count, count, 0);
        lines.lost[x] = 1;
        rowDone(x, unit / width);
    };
    const int end = stored ? width * state.height : (state.bands.limit.bottom - 1) * width + state.bands.limit.right;
    JpegDecodeUnits(state, width * state.height, end, decode, lose);
}

void JpegLosslessDecodeRun(JpegState& state, std::int32_t* differences, int& count, const DecoderLookup& dc)
{
    int decoded = 0;
    // The 1-bits that pad the last byte before a marker are no code.
    while (decoded < count && !JpegOnlyFillBitsLeft(state.decoder.work.bits, state.input)) {
        int difference = 0;
        if (!JpegDecodeBits(state, [&](BitUnpacker& bits) { difference = JpegDecodeDifference(bits, dc); }))
            break; // the code ran past the data
        differences[decoded++] = difference;
    }
    count = decoded;
}

void JpegLosslessPredictRow(const JpegState& state, std::int32_t* row, const std::uint16_t* previous, int count,
                            int predictor)
{
    const auto sample = [](int value) { return static_cast<std::uint16_t>(value); };
    if (count <= 0)
        return;
    const bool reset = previous == nullptr || state.Has(kResetEachRow);
    row[0] = sample((reset ? JpegPredictorReset(state) : previous[0]) + row[0]);
    for (int x = 1; x < count; ++x) {
        const int prediction =
            previous == nullptr ? row[x - 1] : Predict(predictor, row[x - 1], previous[x], previous[x - 1]);
        row[x] = sample(prediction + row[x]);
    }
}

void JpegLosslessDecodeRowFast(JpegState& state, std::uint8_t* pixels)
{
    DecoderWork& work = state.decoder.work;
    Require(state.componentCount == 1 && work.activeRestartInterval == 0 && state.scan.al == 0, kBadFormat);
    const int width = state.width;
    LosslessRows& lines = work.lossless;
    if (lines.losslessPrevRow.size() != std::size_t(width)) {
        lines.losslessPrevRow.assign(width, 0);
        lines.losslessRow.assign(width, 0);
    }
    ScanCursor& cursor = work.cursor;
    const int y = cursor.resumeMcu / width;
    std::vector<std::int32_t> row(width);
    int count = work.truncated ? 0 : width;
    if (count != 0)
        JpegLosslessDecodeRun(state, row.data(), count, state.installed.dc.Decoder(state.scan.scanComp[0]));
    if (count < width)
        work.truncated = true;
    JpegLosslessPredictRow(state, row.data(), y == 0 ? nullptr : lines.losslessPrevRow.data(), width, state.scan.ss);
    std::ranges::transform(row, lines.losslessRow.begin(), [](std::int32_t v) { return std::uint16_t(v); });
    JpegLosslessPackRow(state, pixels, lines.losslessRow.data(), width);
    std::swap(lines.losslessPrevRow, lines.losslessRow);
    cursor.resumeMcu += width;
    if (cursor.resumeMcu == width * state.height && !work.truncated)
        JpegEndScanData(state);
}

void JpegOutputStoredLines(JpegState& state, DestinationRows rows, const Rect& window)
{
    for (int y = window.top; y < window.bottom; ++y)
        JpegCopyPixels(rows[y - window.top], 0, StoredLine(state, y), window.left, window.Width(), state.bitsPerPixel);
}

} // namespace vorn::jpeg
