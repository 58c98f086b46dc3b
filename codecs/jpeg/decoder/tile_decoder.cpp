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
        tiles.codedWidth = state.Has(kContained) ? tiles.tileWidth : tile.Width();
        tiles.codedHeight = tile.Height();
    }
}

// The decode of one tile's part of a limit rectangle sees the tile as the image, the part of the region inside it as
// the region and the part of the limit inside it as the limit; the caller's sizes come back when it ends, also when it
// fails.
class TileView {
public:
    TileView(JpegState& state, const Rect& tile, const Rect& visible)
        : m_state(state),
          m_width(state.width),
          m_height(state.height),
          m_region(state.region),
          m_limit(state.bands.limit)
    {
        state.width = state.tiles.codedWidth;
        state.height = state.tiles.codedHeight;
        state.region = Intersection(Shifted(visible, tile), state.Image());
        state.bands.limit = Intersection(Shifted(Intersection(m_limit, tile), tile), state.Image());
        state.decoder.work.originLeft = tile.left;
        state.decoder.work.originTop = tile.top;
    }
    ~TileView()
    {
        m_state.width = m_width;
        m_state.height = m_height;
        m_state.region = m_region;
        m_state.bands.limit = m_limit;
        m_state.decoder.work.originLeft = 0;
        m_state.decoder.work.originTop = 0;
    }
    TileView(const TileView&) = delete;
    TileView& operator=(const TileView&) = delete;

private:
    static Rect Shifted(const Rect& rect, const Rect& tile)
    {
        return {rect.left - tile.left, rect.top - tile.top, rect.right - tile.left, rect.bottom - tile.top};
    }

    JpegState& m_state;
    int m_width;
    int m_height;
    Rect m_region;
    Rect m_limit;
};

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
    if (!following)
        tiles.tileWidth = tiles.tileHeight = 0; // until the tiles are prepared
    if (following) {
        // The bands may have cut the tile size to the image; a tile's frame is held to the size the first one gave.
        const int tileWidth = tiles.tileWidth != 0 ? tiles.tileWidth : state.tileWidth;
        const int tileHeight = tiles.tileHeight != 0 ? tiles.tileHeight : state.tileHeight;
        Require(tileWidth > 0 && tileHeight > 0, kBadTileSize);
        const auto fits = [](int size, int tile, int image) {
            return size == tile || size == image || size == image % tile;
        };
        // A frame taller than the tile is cut to it (a container may code the last row of tiles whole).
        Require(fits(width, tileWidth, state.width), kFrameMismatch);
        Require(fits(height, tileHeight, state.height) || height > tileHeight, kFrameMismatch);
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
    tiles.codedHeight = std::min(height, tiles.tileHeight != 0 ? tiles.tileHeight : state.tileHeight);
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
    tiles.started = false;
    tiles.tileWidth = state.tileWidth;
    tiles.tileHeight = state.tileHeight;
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

void JpegDecodeTiledLimit(JpegState& state, DestinationRows rows, JpegTilePart decode)
{
    // Limits hold whole tiles or lie in one, and run through the tiles in the order of the stream; a tile that holds
    // none of the region's pixels is never read.
    const Rect window = Intersection(state.bands.limit, state.region);
    const TileGrid grid(state);
    const int firstRow = window.top / state.tileHeight;
    const int firstColumn = window.left / state.tileWidth;
    for (int row = firstRow; row <= (window.bottom - 1) / state.tileHeight; ++row) {
        for (int column = firstColumn; column <= (window.right - 1) / state.tileWidth; ++column) {
            const std::int64_t index = std::int64_t{row} * grid.columns + column;
            // A call that resumes after lost data goes on in the tile where it stopped; those before it are done.
            if (state.decoder.work.cursor.lostStep != LostStep::None && index < state.tiles.tileIndex)
                continue;
            const Rect tile = TileRect(state, index);
            const Rect visible = Intersection(tile, window);
            const bool first = index != state.tiles.tileIndex;
            if (first && JpegRegionPending(state)) {
                // The input is still at the first tile, which holds none of the region.
                Check(JpegSkipToTile(state));
                Require(state.tiles.tileIndex == index, kBadTileIndex);
            } else if (first) {
                EnterTile(state, index);
            }
            const Rect inRows{visible.left - window.left, visible.top - window.top, visible.right - window.left,
                              visible.bottom - window.top};
            const std::vector<std::uint8_t*> tileRows = JpegRowsOf(rows, inRows, state.bitsPerPixel);
            const TileView view(state, tile, visible);
            // A tile whose first part stopped where its data lost step is resumed as its first part: a stored tile's
            // scans go on from the marker where they can be followed again, before any later tile is entered.
            const bool resumes = state.decoder.work.cursor.lostStep != LostStep::None;
            decode(state, tileRows, first || !state.tiles.started || resumes);
            state.tiles.started = true;
        }
    }
}

} // namespace vorn::jpeg
