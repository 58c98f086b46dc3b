// The restrictions of profiles 0 and 1 (ISO/IEC 15444-1 A.10). A stream that declared one and leaves it is written as
// unrestricted.
#pragma once

#include "codecs/jpeg2000/codestream/tile.h"

namespace vorn::j2k {

bool J2KTile_KeepsToProfile(const J2KTile& tile, int profile);

// Profile 0 wants the first tile-parts of all tiles to come first, in the order of the tiles.
void J2KCodestream_CheckTileOrder(J2KCodestream& codestream, int tile);

} // namespace vorn::j2k
