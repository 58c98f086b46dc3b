// Decodes any bytes as a JPEG or QZR stream into a destination of the size and depth that its headers state, with the
// format and options that the first byte chooses, whole or band by band as the last byte chooses. Nothing may be read
// or written outside the source and the destination.
#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/decoder/decoder.h"

#include <cstdlib>
#include <vector>

using namespace vorn::jpeg;

namespace {

constexpr std::int64_t kMaxPixels = 1 << 20; // keeps a run fast; larger frames fail the same checks
constexpr std::uint32_t kOptionChoices[] = {0,
                                            kDecodeAcceptEarlyEnd,
                                            kDecodeFirstImageOnly,
                                            kDecodeSwapFields,
                                            kDecodeResetEachRow,
                                            kDecodeSecondField,
                                            kDecodeThreaded,
                                            kDecodeThreaded | kDecodeAcceptEarlyEnd};
constexpr int kFormatChoices[] = {kFormatDetect, kFormatJpegField, kFormatRawQzr, kFormatQzrBare};
constexpr int kMaxRecordSide = 300;

struct Choice {
    std::uint32_t options;
    int format;
    bool asField; // a frame twice the image's height makes the image a field of it
};

Choice Choose(std::uint8_t byte)
{
    return {kOptionChoices[byte % std::size(kOptionChoices)], kFormatChoices[byte / 8 % std::size(kFormatChoices)],
            (byte & 0x80) != 0};
}

// The caller's record for raw and bare QZR streams, made of the next bytes.
JpegRawFormat Record(const std::uint8_t* bytes)
{
    return {sizeof(JpegRawFormat),
            1u + bytes[0] % kMaxRecordSide,
            1u + bytes[1] % kMaxRecordSide,
            0,
            std::uint16_t(bytes[2]),
            bytes[3],
            bytes[4],
            bytes[5],
            0};
}

struct Frame {
    int width;
    int height;
    int bitsPerPixel;
};

std::unique_ptr<JpegState> OpenSource(ByteSpan source, const Choice& choice, const JpegRawFormat* record)
{
    std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = choice.format == kFormatDetect || choice.format == kFormatJpegField ? kDialectJpeg : kDialectQzr;
    if (choice.format == kFormatJpegField || choice.format == kFormatRawQzr)
        state->flags |= kVideoStream;
    if (choice.format == kFormatQzrBare)
        state->flags |= kExampleTables;
    state->decoder.rawFormat = record;
    JpegAttachMemorySource(*state, source);
    return state;
}

bool ReadFrame(ByteSpan source, const Choice& choice, const JpegRawFormat* record, Frame& frame)
{
    const std::unique_ptr<JpegState> state = OpenSource(source, choice, record);
    if (JpegReadHeaderOnly(*state) != kOk)
        return false;
    const int bitsPerPixel = state->componentCount == 1 ? (state->precision == 8 ? 8 : 16) : 24;
    frame = {state->width, std::max(state->height, state->frameHeight), bitsPerPixel};
    return true;
}

// How the last byte of the input asks for the image: all at once from JpegDecodeMemory, or band by band within a
// budget or a band height, with a progressive display policy.
struct BandChoice {
    bool inBands;
    std::int64_t bandMemory;
    int bandHeight; // 0: the budget decides
    int progressiveDisplay;
};

// An EOI code (0xD9) as the last byte keeps to JpegDecodeMemory.
BandChoice ChooseBands(std::uint8_t byte)
{
    constexpr std::int64_t kBudgets[] = {1600, 5000, 70000, kUnlimited};
    constexpr int kBandHeights[] = {0, 0, 1, 16};
    constexpr int kPolicies[] = {1, -1, -2, 3};
    return {(byte & 0x80) == 0, kBudgets[byte & 3], kBandHeights[byte >> 2 & 3], kPolicies[byte >> 4 & 3]};
}

// Each band goes into a buffer of its own size, so that a write outside it is caught, and must keep to the budget.
void DecodeInBands(ByteSpan source, const Choice& choice, const JpegRawFormat* record, const BandChoice& bands)
{
    const std::unique_ptr<JpegState> state = OpenSource(source, choice, record);
    if (choice.options & kDecodeThreaded)
        state->flags2 |= kUseThreads;
    state->bands.bandMemory = bands.bandMemory;
    if (bands.bandHeight != 0) {
        state->bands.bandWidth = kUnlimited;
        state->bands.bandHeight = bands.bandHeight;
    }
    state->progressiveDisplay = bands.progressiveDisplay;
    if (JpegDecodeBegin(*state) != kOk)
        return;
    for (;;) {
        const Rect window = Intersection(state->bands.limit, state->region);
        const std::size_t rowBytes = RowBytes(std::max(window.Width(), 0), state->bitsPerPixel);
        const int height = std::max(window.Height(), 0);
        if (bands.bandHeight == 0 && std::int64_t(rowBytes) * height > bands.bandMemory)
            std::abort();
        std::vector<std::uint8_t> band(rowBytes * height);
        std::vector<std::uint8_t*> rows;
        for (int y = 0; y < height; ++y)
            rows.push_back(band.data() + y * rowBytes);
        JpegScanProgress progress;
        if (JpegDecodeRows(*state, rows, progress) != kOk || progress.Empty())
            return;
        if (progress != window)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kRecordBytes = 6;
    if (size < 1 + kRecordBytes)
        return 0;
    const Choice choice = Choose(data[0]);
    const JpegRawFormat record = Record(data + 1);
    const bool withRecord = choice.format == kFormatRawQzr || choice.format == kFormatQzrBare;
    const ByteSpan source =
        withRecord ? ByteSpan(data + 1 + kRecordBytes, size - 1 - kRecordBytes) : ByteSpan(data + 1, size - 1);
    Frame frame;
    if (!ReadFrame(source, choice, withRecord ? &record : nullptr, frame) ||
        std::int64_t{frame.width} * frame.height > kMaxPixels)
        return 0;
    if (const BandChoice bands = ChooseBands(data[size - 1]); bands.inBands) {
        DecodeInBands(source, choice, withRecord ? &record : nullptr, bands);
        return 0;
    }
    const int height = choice.asField ? 2 * frame.height : frame.height;
    std::vector<std::uint8_t> pixels(BitmapStride(frame.width, frame.bitsPerPixel) * height);
    const int result = JpegDecodeMemory(source.data(), source.size(), pixels.data(), choice.format, frame.width, height,
                                        frame.bitsPerPixel, withRecord ? &record : nullptr, choice.options);
    if (result != kSuccess && result >= kOk)
        std::abort();
    return 0;
}
