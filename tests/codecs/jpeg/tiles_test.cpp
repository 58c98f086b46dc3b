// Tiled images as a container holds them: the image cut into tiles that lie one after the other in the stream, and a
// list of where each one starts and how long it is. Each tile, with the first tile's tables, is an ordinary JPEG
// stream, and so another decoder can tell what each tile holds.
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/tile_decoder.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

#include <functional>
#include <numeric>

namespace vorn::jpeg {
namespace {

using namespace test;

Rect TileRect(const TiledStream& stream, int index)
{
    const int columns = DivideUp(stream.width, stream.tileWidth);
    const int left = index % columns * stream.tileWidth;
    const int top = index / columns * stream.tileHeight;
    return Intersection({left, top, left + stream.tileWidth, top + stream.tileHeight},
                        {0, 0, stream.width, stream.height});
}

int TileCount(const TiledStream& stream)
{
    return DivideUp(stream.width, stream.tileWidth) * DivideUp(stream.height, stream.tileHeight);
}

Bytes TileBytes(const TiledStream& stream, int index)
{
    const auto first = stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.tiles.tileOffsets.at(index));
    return {first, first + static_cast<std::ptrdiff_t>(stream.tiles.tileLengths.at(index))};
}

// The first segment of the headers, before the coded data that may be masked, whose marker `wanted` picks.
Segment FirstHeaderSegment(const Bytes& stream, const std::function<bool(int)>& wanted)
{
    for (std::size_t at = 2; at + 4 <= stream.size();) {
        const std::size_t end = at + 2 + (stream[at + 2] << 8 | stream[at + 3]);
        if (wanted(stream[at + 1]))
            return {stream[at + 1], at,
                    Bytes(stream.begin() + std::ptrdiff_t(at + 4), stream.begin() + std::ptrdiff_t(end))};
        if (stream[at + 1] == kSos)
            break;
        at = end;
    }
    throw std::runtime_error("no such segment in the headers");
}

Segment HeaderSegment(const Bytes& stream, int marker)
{
    return FirstHeaderSegment(stream, [marker](int found) { return found == marker; });
}

Segment FrameSegment(const Bytes& stream)
{
    return FirstHeaderSegment(stream, [](int marker) { return IsFrame(marker); });
}

std::size_t SegmentEnd(const Segment& segment)
{
    return segment.position + 4 + segment.body.size();
}

void PutBig16(Bytes& bytes, std::size_t at, int value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

// A small writer of the ordinary stream of one tile: the first tile's headers, with the frame's size made the tile's,
// and the tile's own coded data, unmasked.
struct Ordinary {
    Bytes bytes;
    int width;
    int height;
};

Ordinary OrdinaryTile(const TiledStream& stream, int index)
{
    const bool masked = stream.dialect == kDialectMaskedTiles;
    const bool headed = !masked && !(stream.flags & kTilesShareHeaders);
    const Segment sos = HeaderSegment(stream.bytes, kSos);
    // Where a tile's coded data starts within its bytes: the first tile's after the headers, when it holds them.
    const std::size_t firstData = SegmentEnd(sos) - stream.tiles.tileOffsets[0];
    Bytes tile = TileBytes(stream, index);
    if (masked)
        JpegUnmaskRange(tile, 0, {index == 0 ? firstData : 0, kEndOfStream});

    Bytes ordinary(stream.bytes.begin(), stream.bytes.begin() + static_cast<std::ptrdiff_t>(SegmentEnd(sos)));
    const Segment sof = FrameSegment(stream.bytes);
    const Rect rect = TileRect(stream, index);
    int width = stream.flags & kContained ? stream.tileWidth : rect.Width();
    int height = rect.Height();
    std::size_t data = index == 0 ? firstData : 0;
    if (index == 0 || headed) {
        const Segment own = index == 0 ? sof : FrameSegment(tile);
        height = own.body[1] << 8 | own.body[2];
        width = own.body[3] << 8 | own.body[4];
        if (index != 0)
            data = SegmentEnd(HeaderSegment(tile, kSos));
    }
    PutBig16(ordinary, sof.position + 5, height);
    PutBig16(ordinary, sof.position + 7, width);
    ordinary.insert(ordinary.end(), tile.begin() + static_cast<std::ptrdiff_t>(data), tile.end());
    if (ordinary.end()[-2] != 0xFF || ordinary.end()[-1] != kEoi)
        ordinary.insert(ordinary.end(), {0xFF, kEoi});
    return {ordinary, width, height};
}

struct Container {
    int dialect = kDialectJpeg;
    std::uint32_t flags = 0;
    int width = 0;
    int height = 0;
    TileList tiles;
};

Container ContainerOf(const TiledStream& stream)
{
    return {stream.dialect, stream.flags & (kContained | kTilesShareHeaders), stream.width, stream.height,
            stream.tiles};
}

int DecodeTiled(const Bytes& bytes, const Container& container, const Rect& region, JpegBitmap& bitmap,
                std::uint32_t flags2 = 0)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = container.dialect;
    state->flags |= container.flags;
    state->width = container.width;
    state->height = container.height;
    state->tiles = container.tiles;
    state->region = region;
    state->flags2 |= flags2;
    JpegAttachMemorySource(*state, bytes);
    if (const int result = JpegDecodeBegin(*state); result != kOk)
        return result;
    return JpegDecodeImage(*state, bitmap.Rows());
}

Image DecodeRegion(const TiledStream& stream, const Rect& region, int bitsPerPixel, std::uint32_t flags2 = 0)
{
    JpegBitmap bitmap(region.Width(), -region.Height(), bitsPerPixel, 0x5A);
    EXPECT_EQ(DecodeTiled(stream.bytes, ContainerOf(stream), region, bitmap, flags2), kOk);
    return bitmap.ToImage();
}

TEST(JpegTiles, EachTileDecodesAsAnotherDecoderDecodesItsOrdinaryStream)
{
    const Image grey = Photograph(75, 41, 1);
    const Image colour = Photograph(75, 41, 3);
    const struct {
        const char* what;
        TiledStream stream;
        int bitsPerPixel;
        double minimumDb = 44;
        std::function<Image(const Bytes&, const Image&)> peer = [](const Bytes& tile, const Image&) {
            return DecodeWithDjpeg(tile);
        };
    } kCases[] = {
        // Tiles at the right and bottom edges are narrower and shorter than the others.
        {"grey", EncodeTiled(grey, kSetGrey, 32, 16, kDialectJpeg, 0), 8},
        // The container wants whole tiles: those at the right edge are coded 32 wide.
        {"4:2:0 whole tiles", EncodeTiled(colour, kSetYcc420, 32, 32, kDialectJpeg, kContained), 24},
        // A tile height that is not a whole number of MCU rows.
        {"4:2:2 masked", EncodeTiled(colour, kSetYcc422, 16, 20, kDialectMaskedTiles, 0), 24},
        {"4:4:4 one scan", EncodeTiled(colour, kSetYcc444, 24, 16, kDialectJpeg, kTilesShareHeaders), 24},
        {"lossless", EncodeTiled(grey, kSetLossless8, 24, 16, kDialectJpeg, kLossless, kLosslessQuality), 8, kExact,
         DecodeWithDcmtk},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        const TiledStream& stream = row.stream;
        ASSERT_EQ(std::ssize(stream.tiles.tileOffsets), TileCount(stream));
        const Image whole = DecodeRegion(stream, {0, 0, stream.width, stream.height}, row.bitsPerPixel);
        EXPECT_EQ(DecodeRegion(stream, {0, 0, stream.width, stream.height}, row.bitsPerPixel, kUseThreads), whole);
        for (int index = 0; index < TileCount(stream); ++index) {
            SCOPED_TRACE(index);
            const Rect tile = TileRect(stream, index);
            const Ordinary ordinary = OrdinaryTile(stream, index);
            const Image shape(ordinary.width, ordinary.height, row.bitsPerPixel / 8);
            const Image expected = Crop(row.peer(ordinary.bytes, shape), {0, 0, tile.Width(), tile.Height()});
            const Image decoded = DecodeRegion(stream, tile, row.bitsPerPixel);
            EXPECT_GE(Psnr(expected, decoded), row.minimumDb);
            EXPECT_EQ(decoded, Crop(whole, tile));
        }
        // Regions across tile edges, and one that leaves whole tiles out on every side.
        for (const Rect& region : {Rect{20, 10, 60, 35}, Rect{33, 17, 47, 30}, Rect{48, 0, 75, 41}}) {
            SCOPED_TRACE(testing::Message() << "from " << region.left << "," << region.top);
            EXPECT_EQ(DecodeRegion(stream, region, row.bitsPerPixel), Crop(whole, region));
        }
    }
}

TEST(JpegTiles, SkippingGoesToTheFirstTileThatHoldsTheRegion)
{
    const TiledStream stream = EncodeTiled(Photograph(75, 41, 1), kSetGrey, 32, 16, kDialectJpeg, 0);
    const struct {
        Rect region;
        std::int64_t tile;
    } kCases[] = {
        {{0, 0, 75, 41}, 0}, {{40, 0, 75, 41}, 1}, {{70, 20, 75, 41}, 5}, {{0, 33, 8, 41}, 6}, {{64, 40, 65, 41}, 8},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        state->dialect = kDialectJpeg;
        state->width = stream.width;
        state->height = stream.height;
        state->tiles = stream.tiles;
        state->region = row.region;
        JpegAttachMemorySource(*state, stream.bytes);
        ASSERT_EQ(JpegDecodeBegin(*state), kOk);
        EXPECT_EQ(JpegRegionPending(*state), row.tile != 0);
        EXPECT_EQ(JpegSkipToTile(*state), kOk);
        EXPECT_EQ(state->tiles.tileIndex, row.tile);
        EXPECT_FALSE(JpegRegionPending(*state));
        // At the tile's first coded byte, past its own headers.
        EXPECT_EQ(state->input.position,
                  stream.tiles.tileOffsets[row.tile] + SegmentEnd(HeaderSegment(TileBytes(stream, row.tile), kSos)));
    }
}

// Tile lists and tile headers that do not describe the image are refused before anything is written outside the rows.
TEST(JpegTiles, AListOrATileThatDoesNotFitTheImageIsRefused)
{
    const TiledStream stream = EncodeTiled(Photograph(75, 41, 1), kSetGrey, 32, 16, kDialectJpeg, 0);
    const Rect whole{0, 0, 75, 41};
    const auto sofOf = [&](int tile) {
        return stream.tiles.tileOffsets[tile] + FrameSegment(TileBytes(stream, tile)).position;
    };
    const struct {
        const char* what;
        std::function<void(Bytes&, Container&)> damage;
        Rect region;
        int result;
    } kCases[] = {
        {"a list of fewer tiles than the image has",
         [](Bytes&, Container& c) {
             c.tiles.tileOffsets.resize(5);
             c.tiles.tileLengths.resize(5);
         },
         whole, kBadTileIndex},
        {"a region in a tile that the list lacks",
         [](Bytes&, Container& c) {
             c.tiles.tileOffsets.resize(5);
             c.tiles.tileLengths.resize(5);
         },
         {70, 36, 75, 41},
         kBadTileIndex},
        {"a tile that starts past the data", [&](Bytes& b, Container& c) { c.tiles.tileOffsets[4] = b.size() + 100; },
         whole, kPrematureEnd},
        {"a tile that goes on for ever", [](Bytes&, Container& c) { c.tiles.tileLengths[4] = ~std::uint64_t{0}; },
         whole, kOk},
        {"a later tile of another width", [&](Bytes& b, Container&) { PutBig16(b, sofOf(1) + 7, 16); }, whole,
         kFrameMismatch},
        {"a later tile whose height is left to DNL", [&](Bytes& b, Container&) { PutBig16(b, sofOf(3) + 5, 0); }, whole,
         kFrameMismatch},
        {"a later tile of another precision", [&](Bytes& b, Container&) { b[sofOf(1) + 4] = 12; }, whole,
         kFrameMismatch},
        // Tiles without headers have no scans of their own to follow the first tile's.
        {"a progressive first tile before masked ones",
         [](Bytes& b, Container& c) {
             b = EncodeWithCjpeg(Photograph(75, 41, 1), "-grayscale -progressive");
             c.dialect = kDialectMaskedTiles;
         },
         whole, kBadFormat},
        {"a tile width that cuts MCUs", [&](Bytes& b, Container&) { PutBig16(b, sofOf(0) + 7, 20); }, whole,
         kBadTileSize},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Bytes bytes = stream.bytes;
        Container container = ContainerOf(stream);
        row.damage(bytes, container);
        const Rect region = Intersection(row.region, whole);
        JpegBitmap bitmap(region.Width(), -region.Height(), 8);
        EXPECT_EQ(DecodeTiled(bytes, container, row.region, bitmap), row.result);
    }
}

// The mask of a masked stream covers its coded data also when the stream is one image and no list comes with it.
TEST(JpegTiles, AMaskedStreamOfOneImageNeedsNoList)
{
    const TiledStream stream =
        EncodeTiled(Photograph(75, 41, 3), kSetYcc420, kUnlimited, kUnlimited, kDialectMaskedTiles, 0);
    Container container = ContainerOf(stream);
    container.tiles = {};
    JpegBitmap bitmap(75, -41, 24);
    ASSERT_EQ(DecodeTiled(stream.bytes, container, {0, 0, 75, 41}, bitmap), kOk);
    EXPECT_GE(Psnr(DecodeWithDjpeg(OrdinaryTile(stream, 0).bytes), bitmap.ToImage()), 44);
    EXPECT_EQ(DecodeRegion(stream, {0, 0, 75, 41}, 24), bitmap.ToImage());
}

Bytes SegmentBytes(int marker, const Bytes& body)
{
    Bytes bytes{0xFF, static_cast<std::uint8_t>(marker), 0, 0};
    PutBig16(bytes, 2, static_cast<int>(body.size() + 2));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A container may keep the tables apart, marked by a "WANG" comment, with tiles that carry none: after four table
// segments (a one-component frame header counts as two) the headers go on at the first tile, past whatever lies
// between.
TEST(JpegTiles, AWangCommentLeadsFromTheTablesToTheFirstTile)
{
    const TiledStream stream = EncodeTiled(Photograph(75, 41, 1), kSetGrey, 32, 16, kDialectJpeg, 0);
    const Image expected = DecodeRegion(stream, {0, 0, 75, 41}, 8);
    const Bytes huffman = HeaderSegment(stream.bytes, kDht).body;
    const std::size_t dcLength = 17 + std::accumulate(huffman.begin() + 1, huffman.begin() + 17, std::size_t{0});
    const Bytes dc = SegmentBytes(kDht, Bytes(huffman.begin(), huffman.begin() + std::ptrdiff_t(dcLength)));
    const Bytes ac = SegmentBytes(kDht, Bytes(huffman.begin() + std::ptrdiff_t(dcLength), huffman.end()));
    const Bytes frame = SegmentBytes(kSof0, FrameSegment(stream.bytes).body);
    const Bytes bogusFrame{0xFF, kSof0, 0x00, 0x03, 0x08}; // what a decoder that read on would stop at

    const auto contained = [&](const Bytes& comment, const Bytes& lastTables, bool firstTileBehind) {
        Bytes bytes{0xFF, kSoi};
        for (const Bytes& part :
             {SegmentBytes(kCom, comment), SegmentBytes(kDqt, HeaderSegment(stream.bytes, kDqt).body), dc, ac,
              lastTables, bogusFrame})
            bytes.insert(bytes.end(), part.begin(), part.end());
        Container container = ContainerOf(stream);
        for (int index = 0; index < TileCount(stream); ++index) {
            Bytes tile = TileBytes(stream, index);
            if (index == 0) // the first tile without its tables
                tile.erase(tile.begin() + 2, tile.begin() + std::ptrdiff_t(FrameSegment(tile).position));
            container.tiles.tileOffsets[index] = index == 0 && firstTileBehind ? 0 : bytes.size();
            container.tiles.tileLengths[index] = tile.size();
            bytes.insert(bytes.end(), tile.begin(), tile.end());
        }
        return std::pair{bytes, container};
    };
    Bytes twoTables = dc;
    twoTables.insert(twoTables.end(), ac.begin(), ac.end());
    const Bytes wang = TextBytes(std::string_view("WANG\0\0", 6));
    const struct {
        const char* what;
        Bytes comment;
        Bytes lastTables;
        bool firstTileBehind;
        int result;
    } kCases[] = {
        {"four tables", wang, twoTables, false, kOk},
        {"two tables and a frame", wang, frame, false, kOk},
        {"no such comment", TextBytes(std::string_view("WANT\0\0", 6)), twoTables, false, kBadFormat},
        {"a comment of another length", TextBytes("WANG and more"), frame, false, kBadFormat},
        // Going back would read the same comment again, and again.
        {"a first tile behind the tables", wang, frame, true, kBadFormat},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        const auto [bytes, container] = contained(row.comment, row.lastTables, row.firstTileBehind);
        JpegBitmap bitmap(75, -41, 8);
        ASSERT_EQ(DecodeTiled(bytes, container, {0, 0, 75, 41}, bitmap), row.result);
        if (row.result == kOk) {
            EXPECT_EQ(bitmap.ToImage(), expected);
        }
    }
}

// A grey image of 75 x 41 in tiles of 32 x 16, with two MCUs to a restart interval, made by the codec's encoder.
TiledStream SequentialTiles(const Image& image)
{
    const std::unique_ptr<JpegState> encoder = EncodingState(kSetGrey, kDialectJpeg, 75, 41, 6);
    encoder->tileWidth = 32;
    encoder->tileHeight = 16;
    encoder->restartInterval = 2;
    Bytes bytes;
    EXPECT_EQ(EncodeRows(*encoder, JpegBitmap(image).Rows(), 1 << 20, bytes), kOk);
    return {bytes, encoder->tiles, kDialectJpeg, 0, 75, 41, 32, 16};
}

// Damage within a tile stops at the tile's next restart marker: the MCUs between are painted with the checker pattern,
// and the rest of the tile and every other tile decode as they do undamaged. A progressive tile resumes its scans
// there, before the next tile is entered.
TEST(JpegTiles, DamageInATileLosesOnlyTheMcusBeforeItsNextRestartMarker)
{
    const Image image = Photograph(75, 41, 1);
    // The damage ends in the interval that it begins in, but for a progressive tile, whose first scan codes only the
    // DC of two blocks in an interval, a byte or so: there it also loses the next interval.
    const struct {
        const char* coding;
        TiledStream stream;
        int lastLost;
    } kStreams[] = {
        {"sequential", SequentialTiles(image), 3},
        {"progressive", EncodeTiledWithCjpeg(image, 32, 16, "-grayscale -progressive -restart 2B", true), 5}};
    for (const auto& row : kStreams) {
        SCOPED_TRACE(row.coding);
        const TiledStream& stream = row.stream;
        const JpegBitmap clean = [&] {
            JpegBitmap bitmap(75, -41, 8, 0x5A);
            EXPECT_EQ(DecodeTiled(stream.bytes, ContainerOf(stream), {0, 0, 75, 41}, bitmap), kOk);
            return bitmap;
        }();

        // The first interval after tile 1's first restart marker begins with sixteen 1-bits, which no code is.
        Bytes bytes = stream.bytes;
        const std::size_t tile = stream.tiles.tileOffsets[1];
        std::size_t marker = tile;
        while (!(bytes[marker] == 0xFF && IsRestart(bytes[marker + 1])))
            ++marker;
        ASSERT_LT(marker, tile + stream.tiles.tileLengths[1]);
        for (const std::size_t at : {2, 4})
            bytes[marker + at] = 0xFF, bytes[marker + at + 1] = 0x00;
        for (const std::uint32_t flags2 : {0u, std::uint32_t(kUseThreads)}) {
            JpegBitmap damaged(75, -41, 8, 0x5A);
            ASSERT_EQ(DecodeTiled(bytes, ContainerOf(stream), {0, 0, 75, 41}, damaged, flags2), kLostSync);
            const std::vector<std::uint8_t*> got = damaged.Rows();
            const std::vector<const std::uint8_t*> want = clean.Rows();

            for (int y = 0; y < 41; ++y) {
                for (int x = 0; x < 75; ++x) {
                    // From MCU 2 of tile 1, which holds columns 32 to 63 of rows 0 to 15, four MCUs to a row.
                    const int mcu = x >= 32 && x < 64 && y < 16 ? y / 8 * 4 + (x - 32) / 8 : -1;
                    const bool lost = mcu >= 2 && mcu <= row.lastLost;
                    const int checker = ((x % 8) / 4 + (y % 8) / 4) % 2 ? 0x00 : 0xFF;
                    ASSERT_EQ(got[y][x], lost ? checker : want[y][x]) << x << "," << y << " threads " << flags2;
                }
            }
        }
    }
}

} // namespace
} // namespace vorn::jpeg
