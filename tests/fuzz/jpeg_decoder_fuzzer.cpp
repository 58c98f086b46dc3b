// Decodes any bytes as a JPEG or QZR stream into a destination of the size and depth that its headers state, with the
// format and options that the first byte chooses, whole or band by band as the last byte chooses. The next six bytes
// describe a raw QZR stream's frame; for a JPEG stream they may instead set up the decoder's state as a container
// would (NITF, channel order, built-in tables, restarts, tiles, pixel size, region), and the decode then runs through
// the frame driver. Nothing may be read or written outside the source and the destination.
#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/decoder/decoder.h"

#include <cstdlib>
#include <cstring>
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

// The container's settings, from the six bytes before the stream.
struct Container {
    explicit Container(const std::uint8_t* bytes)
        : path(bytes[0]), order(bytes[1]), restarts(bytes[2]), tiles(bytes[3]), layout(bytes[4]), pixels(bytes[5])
    {}

    bool ThroughState() const { return path & 0x80; }
    bool Nitf() const { return path & 0x01; }
    bool ChannelOrder() const { return path & 0x02; }
    int BuiltinQuant() const { return path >> 2 & 7; } // 6 and 7 name no table
    bool IntervalFromContainer() const { return path & 0x20; }
    bool Tiled() const { return path & 0x40; }
    int Channel(int k) const { return order >> (2 * k) & 3; } // 3 names no component of a colour frame
    int TileCount() const { return 1 + (tiles & 15); }
    bool EndlessTiles() const { return tiles & 0x10; }
    int ExtraColumns() const { return layout & 3; }
    int ExtraRows() const { return layout >> 2 & 3; }
    std::uint32_t Flags() const
    {
        return (layout & 0x10 ? std::uint32_t{kContained} : 0) |
               (layout & 0x20 ? std::uint32_t{kTilesShareHeaders} : 0) |
               (layout & 0x80 ? std::uint32_t{kFrameGivesSize} : 0) | (Nitf() ? std::uint32_t{kNitf} : 0);
    }
    int Dialect() const { return layout & 0x40 ? kDialectMaskedTiles : kDialectJpeg; }
    int OutputFormat() const
    {
        constexpr int kSizes[] = {0, 1, 2, 3, 4, 10, 11};
        return kSizes[pixels % std::size(kSizes)];
    }
    bool Region() const { return pixels & 0x80; }

    std::uint8_t path, order, restarts, tiles, layout, pixels;
};

// The tiles start at the stream's SOI markers, the first at 0; each goes on to the next, or for ever.
TileList TilesOf(ByteSpan source, const Container& container)
{
    TileList list;
    list.tileOffsets.push_back(0);
    for (std::size_t at = 1; at + 1 < source.size() && std::ssize(list.tileOffsets) < container.TileCount(); ++at) {
        if (source[at] == 0xFF && source[at + 1] == 0xD8)
            list.tileOffsets.push_back(at);
    }
    for (std::size_t i = 0; i < list.tileOffsets.size(); ++i) {
        const std::uint64_t end = i + 1 < list.tileOffsets.size() ? list.tileOffsets[i + 1] : source.size();
        list.tileLengths.push_back(container.EndlessTiles() ? ~std::uint64_t{0} : end - list.tileOffsets[i]);
    }
    return list;
}

void SetUp(JpegState& state, ByteSpan source, const Container& container)
{
    JpegStateResetDefault(state);
    state.dialect = container.Dialect();
    state.flags |= container.Flags();
    state.decoder.builtinQuantIndex = container.BuiltinQuant();
    if (container.ChannelOrder())
        state.decoder.channelOrder = std::array{container.Channel(0), container.Channel(1), container.Channel(2)};
    if (container.IntervalFromContainer()) {
        state.restartInterval = container.restarts;
        state.flags2 |= kRestartsMayBeMissing;
    }
    state.outputFormat = container.OutputFormat();
    JpegAttachMemorySource(state, source);
}

// The first tile's frame gives the tile size; the container's image has a few more tiles, the last ones cut.
bool MakeTiled(JpegState& state, ByteSpan source, const Container& container)
{
    const std::unique_ptr<JpegState> first = JpegStateAlloc();
    SetUp(*first, source, container);
    first->flags &= ~(kContained | kFrameGivesSize);
    if (JpegReadHeaderOnly(*first) != kOk || first->height == 0)
        return false;
    const auto grown = [](int size, int extra) { return std::max(size * (1 + extra) - extra * size / 3, 1); };
    state.width = grown(first->width, container.ExtraColumns());
    state.height = grown(first->height, container.ExtraRows());
    state.tiles = TilesOf(source, container);
    return std::int64_t{state.width} * state.height <= kMaxPixels;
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
    state->decoder.rawInfo = record;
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

void AskForBands(JpegState& state, const BandChoice& bands)
{
    state.bands.bandMemory = bands.bandMemory;
    if (bands.bandHeight != 0) {
        state.bands.bandWidth = kUnlimited;
        state.bands.bandHeight = bands.bandHeight;
    }
    state.progressiveDisplay = bands.progressiveDisplay;
}

// Each band goes into a buffer of its own size, so that a write outside it is caught, and must keep to the budget.
void Deliver(JpegState& state, const BandChoice& bands)
{
    for (;;) {
        const Rect window = Intersection(state.bands.limit, state.region);
        const std::size_t rowBytes = RowBytes(std::max(window.Width(), 0), state.bitsPerPixel);
        const int height = std::max(window.Height(), 0);
        if (bands.inBands && bands.bandHeight == 0 && std::int64_t(rowBytes) * height > bands.bandMemory)
            std::abort();
        std::vector<std::uint8_t> band(rowBytes * height);
        std::vector<std::uint8_t*> rows;
        for (int y = 0; y < height; ++y)
            rows.push_back(band.data() + y * rowBytes);
        JpegScanProgress progress;
        const int result = JpegDecodeRows(state, rows, progress);
        if (result > kOk)
            std::abort();
        // Lost synchronisation leaves the phase running: the next call resumes the same limit at a restart marker.
        if (result == kLostSync && state.phase != Phase::Idle) {
            if (progress != window)
                std::abort();
            continue;
        }
        if (result != kOk || progress.Empty())
            return;
        if (progress != window)
            std::abort();
    }
}

void DecodeInBands(ByteSpan source, const Choice& choice, const JpegRawFormat* record, const BandChoice& bands)
{
    const std::unique_ptr<JpegState> state = OpenSource(source, choice, record);
    if (choice.options & kDecodeThreaded)
        state->flags2 |= kUseThreads;
    AskForBands(*state, bands);
    if (JpegDecodeBegin(*state) == kOk)
        Deliver(*state, bands);
}

// Through the frame driver as a container would use it, whole (in the bands that the state chooses by itself) or
// within the band choice; the region is set before the decode begins, as the caller must.
void DecodeThroughState(ByteSpan source, const Container& container, const Choice& choice, const BandChoice& bands)
{
    const auto begin = [&](const Rect& region) {
        std::unique_ptr<JpegState> state = JpegStateAlloc();
        SetUp(*state, source, container);
        if (container.Tiled() && !MakeTiled(*state, source, container))
            return std::unique_ptr<JpegState>();
        state->region = region;
        if (choice.options & kDecodeThreaded)
            state->flags2 |= kUseThreads | kTrackRegions;
        if (bands.inBands)
            AskForBands(*state, bands);
        if (JpegDecodeBegin(*state) != kOk || std::int64_t{state->width} * state->height > kMaxPixels)
            return std::unique_ptr<JpegState>();
        return state;
    };
    std::unique_ptr<JpegState> state = begin({0, 0, kUnlimited, kUnlimited});
    if (state && container.Region()) {
        const int width = state->width;
        const int height = state->height;
        state = begin({width / 4 & ~1, height / 3, width - width / 5, height});
    }
    if (state)
        Deliver(*state, bands);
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
    const ByteSpan source(data + 1 + kRecordBytes, size - 1 - kRecordBytes);
    const BandChoice bands = ChooseBands(data[size - 1]);
    if (const Container container(data + 1); !withRecord && container.ThroughState()) {
        DecodeThroughState(source, container, choice, bands);
        return 0;
    }
    Frame frame;
    if (!ReadFrame(source, choice, withRecord ? &record : nullptr, frame) ||
        std::int64_t{frame.width} * frame.height > kMaxPixels)
        return 0;
    if (bands.inBands) {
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
