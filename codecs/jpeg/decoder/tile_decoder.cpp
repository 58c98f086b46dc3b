#include "codecs/jpeg/decoder/tile_decoder.h"

#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/marker_reader.h"

#include <optional>

namespace vorn::jpeg {
namespace {

constexpr int kMaxTiledSide = 1 << 29; // so that no tile's edge overflows

std::int64_t ListedTiles(const TileList& tiles)
{
    return static_cast<std::int64_t>(std::min(tiles.tileOffsets.size(), tiles.tileLengths.size()));
}

struct TileGrid {
    explicit TileGrid(const JpegState& state)
        : columns(DivideUp(state.width, state.tileWidth)), rows(DivideUp(state.height, state.tileHeight))
    {}

    int columns;
    int rows;
};

Rect TileRect(const JpegState& state, std::int64_t index)
{
    const TileGrid grid(state);
    const int left = static_cast<int>(index % grid.columns) * state.tileWidth;
    const int top = static_cast<int>(index / grid.columns) * state.tileHeight;
    return Intersection({left, top, left + state.tileWidth, top + state.tileHeight}, state.Image());
}

// The first tile from `from` on, in the order of the stream, that holds pixels of the region.
std::optional<std::int64_t> NextRegionTile(const JpegState& state, std::int64_t from)
{
    const TileGrid grid(state);
    const Rect& region = state.region;
    const int firstRow = region.top / state.tileHeight;
    const int lastRow = (region.bottom - 1) / state.tileHeight;
    const int firstColumn = region.left / state.tileWidth;
    const int lastColumn = (region.right - 1) / state.tileWidth;
    std::int64_t row = from / grid.columns;
    std::int64_t column = from % grid.columns;
    if (row < firstRow) {
        row = firstRow;
        column = firstColumn;
    } else if (column < firstColumn) {
        column = firstColumn;
    } else if (column > lastColumn) {
        ++row;
        column = firstColumn;
    }
    if (row > lastRow)
        return std::nullopt;
    return row * grid.columns + column;
}

// A later tile repeats its SOI, frame and scan header, unless the tiles are parts of one scan or the stream is masked.
bool LaterTilesCarryHeaders(const JpegState& state)
{
    return !state.Has(kTilesShareHeaders) && state.dialect != kDialectMaskedTiles;
}

void ReadTileHeaders(JpegState& state)
{
    // The pixel layout and the converters were chosen for the first tile, so every later one must be coded alike.
    const std::uint32_t flags = state.flags;
    JpegReadFrameMarkers(state);
    Require(state.flags == flags, kFrameMismatch);
}

// Points the input at the tile's bytes and keeps it from reading past them.
void EnterTile(JpegState& state, std::int64_t index)
{
    TileList& tiles = state.tiles;
    Require(index < ListedTiles(tiles), kBadTileIndex);
    const std::uint64_t offset = tiles.tileOffsets[index];
    const std::uint64_t end = offset + std::min(tiles.tileLengths[index], kEndOfStream - offset);
    JpegInput& input = state.input;
    input.runLimit = kEndOfStream;
    input.position = offset;
    if (state.dialect == kDialectMaskedTiles)
        JpegSetMaskWindow(input, {offset, end});
    input.runLimit = end;
    Require(JpegInputPeek(input) != kNoByte, kPrematureEnd);
    tiles.tileIndex = index;

    if (LaterTilesCarryHeaders(state)) {
        ReadTileHeaders(state);
    } else {
        // The tile's coded size is what the encoder gave it: the whole tile where the container wants whole tiles.
        state.scan = tiles.firstScan;
        const Rect tile = TileRect(state, index);
        tiles.codedWidth = state.Has(kContained) ? state.tileWidth : tile.Width();
        tiles.codedHeight = tile.Height();
    }
}

// The decode of one tile sees the tile as the image and the part of the region inside it as the region; the caller's
// sizes come back when it ends, also when it fails.
class TileView {
public:
    TileView(JpegState& state, const Rect& tile, const Rect& visible)
        : m_state(state), m_width(state.width), m_height(state.height), m_region(state.region)
    {
        state.width = state.tiles.codedWidth;
        state.height = state.tiles.codedHeight;
        const Rect inTile{visible.left - tile.left, visible.top - tile.top, visible.right - tile.left,
                          visible.bottom - tile.top};
        state.region = Intersection(inTile, state.Image());
    }
    ~TileView()
    {
        m_state.width = m_width;
        m_state.height = m_height;
        m_state.region = m_region;
    }
    TileView(const TileView&) = delete;
    TileView& operator=(const TileView&) = delete;

private:
    JpegState& m_state;
    int m_width;
    int m_height;
    Rect m_region;
};

// True when the tile's data ended before its last MCU.
bool DecodeTile(JpegState& state, DestinationRows rows, const Rect& tile)
{
    const Rect region = state.region;
    const Rect visible = Intersection(region, tile);
    const Rect inRows{visible.left - region.left, visible.top - region.top, visible.right - region.left,
                      visible.bottom - region.top};
    const std::vector<std::uint8_t*> tileRows = JpegRowsOf(rows, inRows, state.bitsPerPixel);
    const TileView view(state, tile, visible);
    if (state.region.Empty())
        return false; // a frame smaller than its tile holds none of the region's pixels
    state.decoder.work.truncated = false;
    JpegDecodeImage(state, tileRows);
    return state.decoder.work.truncated;
}

} // namespace

bool JpegIsTiled(const JpegState& state)
{
    return !state.tiles.tileOffsets.empty();
}

void JpegSetFrameSize(JpegState& state, int width, int height, bool following)
{
    // A tile's size comes up front; a height left to a DNL segment would not say where the tile ends.
    Require(width > 0 && height > 0, following ? kFrameMismatch : kBadTileSize);
    TileList& tiles = state.tiles;
    if (following) {
        Require(state.tileWidth > 0 && state.tileHeight > 0, kBadTileSize);
        const auto fits = [](int size, int tile, int image) {
            return size == tile || size == image || size == image % tile;
        };
        // A frame taller than the tile is cut to it (a container may code the last row of tiles whole).
        Require(fits(width, state.tileWidth, state.width), kFrameMismatch);
        Require(fits(height, state.tileHeight, state.height) || height > state.tileHeight, kFrameMismatch);
    } else if (state.Has(kFrameGivesSize)) {
        state.width = width;
        state.height = state.frameHeight = height;
        if (ListedTiles(tiles) > 1) {
            tiles.codedWidth = width;
            tiles.codedHeight = height;
            return;
        }
    }
    if (!following) {
        state.tileWidth = width;
        state.tileHeight = height;
    }
    // Rows past the tile's own are never shown, and cutting them keeps the tile's store to the tile's size.
    tiles.codedWidth = width;
    tiles.codedHeight = std::min(height, state.tileHeight);
}

void JpegPrepareTiles(JpegState& state)
{
    JpegInput& input = state.input;
    if (!JpegIsTiled(state)) {
        if (state.dialect == kDialectMaskedTiles)
            JpegSetMaskWindow(input, {input.position, kEndOfStream});
        return;
    }
    Require(state.dialect != kDialectQzr, kBadFormat);
    Require(state.width > 0 && state.height > 0, kBadImageSize);
    Require(std::max(state.width, state.height) <= kMaxTiledSide, kBadImageSize);
    Require(state.tileWidth > 0 && state.tileHeight > 0, kBadTileSize);
    Require(state.tileWidth >= state.width || state.tileWidth % state.mcuWidth == 0, kBadTileSize);
    // Tiles without headers are coded as the first tile's one scan is.
    const bool oneScan = !state.Has(kProgressive) && state.scan.scanCount == state.componentCount;
    Require(LaterTilesCarryHeaders(state) || oneScan, kBadFormat);

    // The first tile's coded data follows the headers just read.
    TileList& tiles = state.tiles;
    const std::uint64_t offset = tiles.tileOffsets[0];
    const std::uint64_t end = offset + std::min(tiles.tileLengths[0], kEndOfStream - offset);
    if (state.dialect == kDialectMaskedTiles)
        JpegSetMaskWindow(input, {std::max(offset, input.position), end});
    input.runLimit = end;
    tiles.tileIndex = 0;
    tiles.firstScan = state.scan;
}

bool JpegFollowTileIndex(JpegState& state, int marker)
{
    constexpr int kFrameWeight = 2;
    int& countdown = state.decoder.work.tileIndexCountdown;
    if (countdown == 0)
        return false;
    bool reached = false;
    if (marker == kDht) {
        reached = --countdown == 0;
    } else if (IsFrame(marker) && state.componentCount == 1) {
        reached = countdown == kFrameWeight;
        countdown = std::max(countdown - kFrameWeight, 0);
    }
    // Only forward: a list whose first tile lies behind the headers would lead back to them for ever.
    if (!reached || !JpegIsTiled(state) || state.tiles.tileOffsets[0] <= state.input.position)
        return false;
    state.input.position = state.tiles.tileOffsets[0];
    return true;
}

bool JpegRegionPending(const JpegState& state)
{
    const Rect tile = TileRect(state, state.tiles.tileIndex);
    return Intersection(state.region, tile).Empty();
}

int JpegSkipToTile(JpegState& state)
{
    return Guarded([&] {
        const std::optional<std::int64_t> tile = NextRegionTile(state, state.tiles.tileIndex);
        if (tile && *tile != state.tiles.tileIndex)
            EnterTile(state, *tile);
    });
}

void JpegDecodeTiles(JpegState& state, DestinationRows rows)
{
    bool truncated = false;
    if (JpegRegionPending(state))
        Check(JpegSkipToTile(state));
    while (!JpegRegionPending(state)) {
        truncated = DecodeTile(state, rows, TileRect(state, state.tiles.tileIndex)) || truncated;
        const std::optional<std::int64_t> next = NextRegionTile(state, state.tiles.tileIndex + 1);
        if (!next)
            break;
        EnterTile(state, *next);
    }
    state.decoder.work.truncated = truncated;
}

} // namespace vorn::jpeg
