// Tiled images. A container that cuts a large image into tiles keeps each tile as an image of its own in the stream
// and lists where each one lies and how long it is; the caller hands that list over in JpegState::tiles before
// JpegDecodeBegin, together with the whole image's size. The frame header of the first tile gives the tile size, and
// tiles run left to right, then top to bottom.
//
// In a JPEG stream each later tile carries its own SOI, frame and scan header and borrows the first tile's tables. With
// kTilesShareHeaders the tiles are entropy-coded segments of one scan, and a stream of kDialectMaskedTiles carries
// headers for the first tile only and keeps every tile's coded bytes under the stream mask.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Whether the caller gave a tile list for a JPEG stream.
bool JpegIsTiled(const JpegState& state);

// Applies the size that a frame header states: the tile size of a tiled image, and with kFrameGivesSize also the
// image's size, unless the container lists more than one tile. Only the first frame sets sizes; a later tile's frame
// must fit them (kFrameMismatch).
void JpegSetFrameSize(JpegState& state, int width, int height, bool following);

// After each segment of the headers: a "WANG" comment starts the count of the table segments after which the
// container's first tile follows, and the input jumps there. True when it jumped.
bool JpegFollowTileIndex(JpegState& state, int marker);

// After the headers: checks the tile geometry against the MCU and points the input at the first tile's coded data.
void JpegPrepareTiles(JpegState& state);

// Whether the caller's region lies wholly outside the tile whose data the input is at.
bool JpegRegionPending(const JpegState& state);

// Moves the input to the first tile from the current one on that holds pixels of the region. kBadTileIndex when the
// list ends first; an input error when the stream has no byte where the tile should start.
int JpegSkipToTile(JpegState& state);

// Decodes one tile's part of the current limit rectangle into `rows`, which hold that part of the region, while the
// state shows the tile as the image, its part of the region as the region and its part of the limit as the limit.
// `first` when the tile's data has not been decoded from yet.
using JpegTilePart = void (*)(JpegState& state, DestinationRows rows, bool first);

// Decodes the tiles of the current limit rectangle that hold pixels of the region, with `decode` for each, entering
// them in the order of the stream. `rows` hold the limit's part of the region.
void JpegDecodeTiledLimit(JpegState& state, DestinationRows rows, JpegTilePart decode);

} // namespace vorn::jpeg
