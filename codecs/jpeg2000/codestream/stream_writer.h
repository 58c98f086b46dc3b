// Puts the code stream together (ISO/IEC 15444-1 A.2 to A.4): the main header, the tile-parts, EOC.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {

// Writes every packet that is committed and due, one tile-part of each tile in turn.
void J2KCodestream_WriteStream(J2KCodestream& codestream, int threshold);

void J2KCodestream_WriteMainHeader(J2KCodestream& codestream, J2KByteSink& sink);

// The size of the header of the tile's next tile-part, without PLT segments.
std::int64_t J2KTile_CountHeader(const J2KTile& tile);

} // namespace vorn::j2k
