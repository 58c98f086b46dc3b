// The packets of each tile read back (ISO/IEC 15444-1 B.9, B.10 and B.12): their headers decoded into the code-blocks
// of the tile's precincts, with the bytes that each code-block has in each layer. Nothing is decoded further.
#pragma once

#include "codecs/jpeg2000/reader/codestream_reader.h"

namespace vorn::j2k {

struct J2KBlockNode;

// Reads the packets of every tile-part of a reading into the tiles of its code stream, which stay there. A tile whose
// tile-parts were not all read has the packets that they hold. Each packet is listed in the tile-part that holds it.
//
//   -539  a packet that cannot be read: a header or a body that runs past its bytes, a value beyond any stream's, an
//         SOP or EPH marker that is damaged or missing, an SOP of another packet, or packets that PLT gives other
//         lengths
//   -533  bytes after the last packet of a tile, or packed headers that do not match the tile-parts
//   -536  parameters that give the tile no geometry            -1  more than the bytes could describe
//
// Under tolerant reading (the code stream's flag), a tile with SOP markers goes on after a packet that cannot be read
// at the next SOP, whose Nsop says which packet it begins. The packets in between, and the later packets of their
// precincts, are listed as lost, and their code-blocks are not to be decoded. Packed headers go on after the EPH
// marker that ends a lost packet's header; without EPH markers the rest of the tile-part's packets are lost, and the
// next tile-part's first SOP says where its own begin.
//
// Each precinct goes to the reading's consumer once no packet can come for it any more.
J2KResult J2KReading_ReadPackets(J2KReading& reading) noexcept;

// Hands each code-block of the precinct, in raster order band by band, with its passes in the layers below the limit
// (as J2KBlockNode_LoadPasses gives them) to `take`, and releases it; the precinct goes with its last block.
void J2KPrecinct_TakeBlocks(J2KPrecinct& precinct, int layerLimit, const std::function<void(const J2KBlockJob&)>& take);

// The passes that the block has in the layers below the limit, and their bytes, as the block coder would give them:
// each codeword segment's length on its first pass, and a slope only on the last pass of each layer. Never more than
// the block holds: a packet lost while it was read may have said more of the block than it brought.
void J2KBlockNode_LoadPasses(const J2KBlockNode& node, int layerLimit, J2KBlockJob& job);

// The layer whose passes end at a pass of this slope, or nothing for a pass inside a layer.
std::optional<int> J2KPass_LayerEnded(const J2KPass& pass);

} // namespace vorn::j2k
