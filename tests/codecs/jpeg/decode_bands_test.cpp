#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>

namespace vorn::jpeg {
namespace {

using namespace test;

constexpr std::uint8_t kUntouched = 0xA5;

// How much of the image one band may hold, in the units that the frame's MCU gives.
enum class Budget {
    TwoMcus,    // a part of an MCU row
    OneMcuRow,  // a whole MCU row and a little more
    FewMcuRows, // two and a half MCU rows: whole rows of MCUs, the last band shorter
    WholeImage, // one band
    // For tiled images, whose bands hold whole tiles or lie in one.
    TwoMcuRowsOfATile,
    OneTile,
    OneTileRow,
    FewTileRows, // two and a half rows of tiles
};

struct Bands {
    int result = kOk;
    std::size_t peak = 0;      // the largest band, in bytes
    int count = 0;             // of the bands delivered
    std::vector<Image> passes; // the image after each output pass, the last one final
    std::vector<bool> final;   // whether the pass ran as the final output
};

std::unique_ptr<JpegState> StartDecode(const Bytes& stream, int bitsPerPixel, std::int64_t bandMemory,
                                       std::uint32_t flags2, const Rect& region, int progressiveDisplay,
                                       const TiledStream* tiled)
{
    std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    if (tiled != nullptr)
        AttachTiled(*state, *tiled);
    if (bitsPerPixel == 16)
        state->flags |= kWordSamples;
    state->flags2 |= flags2;
    state->bands.bandMemory = bandMemory;
    state->region = region;
    state->progressiveDisplay = progressiveDisplay;
    JpegAttachMemorySource(*state, stream);
    EXPECT_EQ(JpegDecodeBegin(*state), kOk);
    return state;
}

std::int64_t BandMemory(const Bytes& stream, int bitsPerPixel, Budget budget, const TiledStream* tiled = nullptr)
{
    if (budget == Budget::WholeImage)
        return kUnlimited;
    const std::unique_ptr<JpegState> state =
        StartDecode(stream, bitsPerPixel, kUnlimited, 0, {0, 0, kUnlimited, kUnlimited}, 1, tiled);
    const auto bytes = [&](int width, int height) {
        return std::int64_t{height} * RowBytes(width, state->bitsPerPixel);
    };
    switch (budget) {
    case Budget::TwoMcus:
        return 2 * bytes(state->mcuWidth, state->mcuHeight);
    case Budget::OneMcuRow:
        return bytes(state->width, state->mcuHeight) + 1;
    case Budget::FewMcuRows:
        return bytes(state->width, state->mcuHeight) * 5 / 2;
    case Budget::TwoMcuRowsOfATile:
        return bytes(state->tileWidth, 2 * state->mcuHeight);
    case Budget::OneTile:
        return bytes(state->tileWidth, state->tileHeight);
    case Budget::OneTileRow:
        return bytes(state->width, state->tileHeight);
    default:
        return bytes(state->width, state->tileHeight) * 5 / 2;
    }
}

// Decodes band by band, each band into the same buffer of the budget's size; the bands are gathered into a bitmap
// of the region's size, and the bytes that a band does not cover must stay as they were.
Bands DecodeInBands(const Bytes& stream, int depth, std::int64_t bandMemory, std::uint32_t flags2 = 0,
                    const Rect& wanted = {0, 0, kUnlimited, kUnlimited}, int progressiveDisplay = 1,
                    const TiledStream* tiled = nullptr)
{
    const std::unique_ptr<JpegState> state =
        StartDecode(stream, depth, bandMemory, flags2, wanted, progressiveDisplay, tiled);
    const int bitsPerPixel = state->bitsPerPixel;
    EXPECT_EQ(bitsPerPixel, depth);
    const Rect region = state->region;
    JpegBitmap gathered(region.Width(), -region.Height(), bitsPerPixel);
    const std::size_t imageBytes = RowBytes(state->width, bitsPerPixel) * std::size_t(state->height);
    const std::vector<std::uint8_t*> target = gathered.Rows();
    std::vector<std::uint8_t> buffer(std::min<std::int64_t>(bandMemory, imageBytes));
    Bands bands;
    for (;;) {
        const Rect window = Intersection(state->bands.limit, region);
        const std::size_t rowBytes = RowBytes(window.Width(), bitsPerPixel);
        const std::size_t bytes = rowBytes * std::max(window.Height(), 0);
        EXPECT_LE(bytes, buffer.size());
        std::ranges::fill(buffer, kUntouched);
        std::vector<std::uint8_t*> rows;
        for (int y = 0; y < window.Height(); ++y)
            rows.push_back(buffer.data() + y * rowBytes);
        JpegScanProgress progress;
        bands.result = JpegDecodeRows(*state, rows, progress);
        if (bands.result != kOk || progress.Empty())
            break;
        EXPECT_EQ(progress, window);
        EXPECT_TRUE(std::all_of(buffer.begin() + bytes, buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
        bands.peak = std::max(bands.peak, bytes);
        ++bands.count;
        for (int y = 0; y < window.Height(); ++y)
            JpegCopyPixels(target[window.top - region.top + y], window.left - region.left, rows[y], 0, window.Width(),
                           bitsPerPixel);
        // The last band of a pass: the next call starts the next pass, or finds the image done.
        if (window.bottom == region.bottom && window.right == region.right) {
            bands.passes.push_back(gathered.ToImage());
            bands.final.push_back(state->phase == Phase::FinalOutput);
        }
    }
    return bands;
}

Bytes Truncated(const Bytes& stream)
{
    return Bytes(stream.begin(), stream.begin() + stream.size() * 2 / 3);
}

TEST(JpegDecodeBands, EveryBudgetGivesTheBytesOfTheWholeDecode)
{
    const Image colour = Photograph(75, 41, 3);
    const Image grey = Photograph(61, 37, 1);
    const Image deep = Noise(45, 21, 1, 12);
    // Tall enough for bands of several rows of tiles.
    const Image tall = Photograph(75, 97, 3);
    const TiledStream progressiveTiles = EncodeTiledWithCjpeg(tall, 32, 16, "-progressive -sample 2x2");
    const TiledStream oneScan = EncodeTiled(tall, kSetYcc444, 24, 16, kDialectJpeg, kTilesShareHeaders);
    const TiledStream losslessTiles =
        EncodeTiled(Photograph(75, 97, 1), kSetLossless8, 24, 16, kDialectJpeg, kLossless, kLosslessQuality);
    Bytes damaged = EncodeWithCjpeg(colour, "-sample 2x2 -restart 2B");
    damaged.at(FindSegment(damaged, kRst0 + 3).position + 5) ^= 0x5A;
    const struct {
        const char* what;
        Bytes stream;
        int bitsPerPixel;
        std::uint32_t flags2;
        int result;   // of the whole decode, and of the bands
        bool byDjpeg; // the whole decode is also held to djpeg's, tile by tile where each tile is a stream of its own
        std::optional<TiledStream> tiled = std::nullopt;
    } kCases[] = {
        {"4:2:0", EncodeWithCjpeg(colour, "-sample 2x2"), 24, 0, kOk, true},
        {"restarts across bands", EncodeWithCjpeg(colour, "-sample 2x1 -restart 3B"), 24, 0, kOk, true},
        {"damaged intervals", damaged, 24, 0, kOk, false},
        {"threaded", EncodeWithCjpeg(colour, "-sample 2x2 -restart 5B"), 24, kUseThreads, kOk, true},
        {"grey", EncodeWithCjpeg(grey, "-grayscale"), 8, 0, kOk, true},
        {"truncated", Truncated(EncodeWithCjpeg(colour, "-sample 2x1")), 24, 0, kLostSync, false},
        {"progressive", EncodeWithCjpeg(colour, "-progressive -sample 1x2"), 24, 0, kOk, true},
        {"progressive restarts", EncodeWithCjpeg(colour, "-progressive -restart 1B"), 24, 0, kOk, true},
        {"12 bits", EncodeWithDcmtk(Photograph(45, 21, 1, 12), "+ee"), 16, 0, kOk, false},
        {"lossless packed", JpegBitmap(deep).Encode(kFormatJpeg444, kLosslessQuality), 12, 0, kOk, false},
        {"lossless predictor 7", EncodeWithDcmtk(deep, "+el +sv 7"), 16, 0, kOk, false},
        {"lossless restarts", EncodeLosslessWithRestarts(JpegBitmap(deep, 16), 50), 16, 0, kOk, false},
        {"lossless words", EncodeWithDcmtk(deep, "+el +sv 4 +pt 1"), 16, 0, kOk, false},
        {"lossless scans of one component", LosslessScanPerComponent(Noise(23, 9, 3)), 24, 0, kOk, false},
        {"lossless truncated", Truncated(EncodeWithDcmtk(deep, "+el +sv 1")), 16, 0, kLostSync, false},
        // Tiles at the right and bottom edges are narrower and shorter than the others.
        {"tiles", {}, 24, 0, kOk, false, EncodeTiled(tall, kSetYcc420, 32, 16, kDialectJpeg, 0)},
        {"threaded tiles", {}, 24, kUseThreads, kOk, false, EncodeTiled(tall, kSetYcc422, 32, 24, kDialectJpeg, 0)},
        {"whole tiles", {}, 24, 0, kOk, false, EncodeTiled(tall, kSetYcc420, 32, 32, kDialectJpeg, kContained)},
        // Tile rows that are not whole MCU rows.
        {"masked tiles", {}, 24, 0, kOk, false, EncodeTiled(tall, kSetYcc422, 16, 20, kDialectMaskedTiles, 0)},
        {"tiles of one scan", {}, 24, 0, kOk, false, oneScan},
        {"progressive tiles", {}, 24, 0, kOk, true, progressiveTiles},
        {"lossless tiles", {}, 8, 0, kOk, false, losslessTiles},
    };
    constexpr Budget kBudgets[] = {Budget::TwoMcus, Budget::OneMcuRow, Budget::FewMcuRows};
    constexpr Budget kTiledBudgets[] = {Budget::TwoMcus, Budget::TwoMcuRowsOfATile, Budget::OneTile, Budget::OneTileRow,
                                        Budget::FewTileRows};
    for (const auto& row : kCases) {
        const TiledStream* tiled = row.tiled ? &*row.tiled : nullptr;
        const Bytes& stream = tiled ? tiled->bytes : row.stream;
        const Bands whole =
            DecodeInBands(stream, row.bitsPerPixel, kUnlimited, row.flags2, {0, 0, kUnlimited, kUnlimited}, 1, tiled);
        ASSERT_EQ(whole.result, row.result) << row.what;
        ASSERT_EQ(whole.passes.size(), 1u) << row.what;
        if (row.byDjpeg && !tiled) {
            EXPECT_GE(Psnr(DecodeWithDjpeg(stream), whole.passes[0]), 44) << row.what;
        }
        if (row.byDjpeg && tiled) {
            for (std::size_t i = 0; i < tiled->tiles.tileOffsets.size(); ++i) {
                const auto first = stream.begin() + std::ptrdiff_t(tiled->tiles.tileOffsets[i]);
                const Image tile = DecodeWithDjpeg(Bytes(first, first + std::ptrdiff_t(tiled->tiles.tileLengths[i])));
                const int columns = DivideUp(tiled->width, tiled->tileWidth);
                const int left = int(i) % columns * tiled->tileWidth;
                const int top = int(i) / columns * tiled->tileHeight;
                EXPECT_GE(Psnr(tile, Crop(whole.passes[0], {left, top, left + tile.width, top + tile.height})), 44);
            }
        }
        for (const Budget budget : tiled ? std::span<const Budget>(kTiledBudgets) : std::span<const Budget>(kBudgets)) {
            SCOPED_TRACE(testing::Message() << row.what << ", budget " << int(budget));
            const std::int64_t bandMemory = BandMemory(stream, row.bitsPerPixel, budget, tiled);
            const Bands bands = DecodeInBands(stream, row.bitsPerPixel, bandMemory, row.flags2,
                                              {0, 0, kUnlimited, kUnlimited}, 1, tiled);
            EXPECT_EQ(bands.result, row.result);
            EXPECT_LE(bands.peak, std::size_t(bandMemory));
            EXPECT_GT(bands.count, 1);
            ASSERT_EQ(bands.passes.size(), 1u);
            EXPECT_EQ(bands.passes[0], whole.passes[0]);
        }
    }
}

// The stream up to the end of scan `count`, as a stream of its own.
Bytes FirstScans(const Bytes& stream, int count)
{
    int scans = 0;
    for (const Segment& segment : Segments(stream)) {
        if (scans == count && !IsRestart(segment.marker)) {
            Bytes cut(stream.begin(), stream.begin() + segment.position);
            cut.insert(cut.end(), {0xFF, kEoi});
            return cut;
        }
        scans += segment.marker == kSos;
    }
    return stream;
}

TEST(JpegDecodeBands, ThePolicyShowsTheImageAfterTheScansThatItNames)
{
    const Image colour = Photograph(75, 41, 3);
    const Bytes stream = EncodeWithCjpeg(colour, "-progressive -sample 1x1"); // ten scans
    constexpr int kDcFinal = 7;
    // The other decoders' pictures of the stream cut after a scan. djpeg smooths the blocks while their DC lacks its
    // last bit, which the seventh scan sends, so it is asked only after that.
    std::map<int, std::pair<Image, std::optional<Image>>> cuts;
    const auto references = [&](int scans) -> const auto&
    {
        if (!cuts.contains(scans)) {
            const Bytes cut = FirstScans(stream, scans);
            cuts[scans] = {DecodeWithFfmpeg(cut, colour),
                           scans >= kDcFinal ? std::optional(DecodeWithDjpeg(cut)) : std::nullopt};
        }
        return cuts[scans];
    };
    const std::int64_t bandMemory = BandMemory(stream, 24, Budget::FewMcuRows);
    const Bands plain = DecodeInBands(stream, 24, kUnlimited);
    const struct {
        int policy;
        std::vector<int> shown; // the scans after which the image comes
    } kCases[] = {
        {-2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {-1, {1, 2, 5, 10}}, // the first scans of the DC and of the luma's AC
        {0, {10}},
        {1, {10}},
        {3, {1, 2, 10}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << "policy " << row.policy);
        const Bands bands = DecodeInBands(stream, 24, bandMemory, 0, {0, 0, kUnlimited, kUnlimited}, row.policy);
        ASSERT_EQ(bands.result, kOk);
        ASSERT_EQ(bands.passes.size(), row.shown.size());
        for (std::size_t pass = 0; pass < row.shown.size(); ++pass) {
            EXPECT_EQ(bands.final[pass], pass + 1 == row.shown.size());
            const auto& [byFfmpeg, byDjpeg] = references(row.shown[pass]);
            EXPECT_GE(Psnr(byFfmpeg, bands.passes[pass]), 44) << "after scan " << row.shown[pass];
            if (byDjpeg) {
                EXPECT_GE(Psnr(*byDjpeg, bands.passes[pass]), 44) << "after scan " << row.shown[pass];
            }
        }
        EXPECT_EQ(bands.passes.back(), plain.passes[0]);
    }
}

TEST(JpegDecodeBands, WorkerThreadsGiveTheBytesOfOneThreadForAnyRegionAndBudget)
{
    const Image colour = Photograph(203, 151, 3);
    Bytes damaged = EncodeWithCjpeg(colour, "-sample 2x2 -restart 7B");
    damaged.at(FindSegment(damaged, kRst0 + 4).position + 6) ^= 0x5A;
    const TiledStream tiled = EncodeTiled(colour, kSetYcc422, 64, 48, kDialectJpeg, 0);
    const struct {
        Bytes stream;
        const TiledStream* tiled;
    } kSources[] = {{EncodeWithCjpeg(colour, "-sample 2x1"), nullptr}, {damaged, nullptr}, {tiled.bytes, &tiled}};
    const Rect kRegions[] = {{0, 0, 203, 151}, {40, 21, 131, 99}, {8, 140, 203, 151}, {200, 0, 203, 3}};
    for (const auto& source : kSources) {
        for (const Rect& region : kRegions) {
            const Bands single = DecodeInBands(source.stream, 24, kUnlimited, 0, region, 1, source.tiled);
            ASSERT_EQ(single.result, kOk);
            for (const Budget budget : {Budget::TwoMcus, Budget::FewMcuRows, Budget::WholeImage}) {
                SCOPED_TRACE(testing::Message() << (source.tiled ? "tiles, " : "") << region.left << "," << region.top
                                                << ", budget " << int(budget));
                const Bands threaded =
                    DecodeInBands(source.stream, 24, BandMemory(source.stream, 24, budget, source.tiled), kUseThreads,
                                  region, 1, source.tiled);
                EXPECT_EQ(threaded.result, kOk);
                EXPECT_EQ(threaded.passes, single.passes);
            }
        }
    }
}

} // namespace
} // namespace vorn::jpeg
