// A code-block while it waits in its precinct, the choice of its passes for a layer, and its entry in a packet header.
#pragma once

#include "codecs/jpeg2000/base/code_buffer.h"
#include "codecs/jpeg2000/block/block_job.h"
#include "codecs/jpeg2000/packets/tag_tree.h"

namespace vorn::j2k {

struct J2KBlockNode {
    J2KChunkChain bytes;
    std::vector<J2KPass> passes{};
    int missingPlanes = J2KTagNode::kNone; // none for a block that never had a pass
};

// A run of a block's passes.
struct J2KPortion {
    int passes = 0;
    std::int64_t bytes = 0;

    bool operator==(const J2KPortion&) const = default;
};

// What the packets of a precinct have said of one block.
struct J2KBlockProgress {
    J2KPortion included; // by earlier layers
    J2KPortion selected; // for this one
    int lblock = 3;
};

// What they have said of all its blocks in one subband.
struct J2KHeaderState {
    J2KTagTree inclusion;
    J2KTagTree missingPlanes;
    std::vector<J2KBlockProgress> blocks;
};

void J2KHeaderState_Reset(J2KHeaderState& state, J2KPoint blocks);

void J2KBlockNode_StorePasses(J2KBlockNode& node, const J2KBlockJob& job);

// The passes from `first` on, up to the last truncation point before a slope falls to the threshold.
J2KPortion J2KBlockNode_SelectLayer(const J2KBlockNode& node, int first, int threshold);

// The slope at which that selection stops, or 0.
int J2KBlockNode_NextSlope(const J2KBlockNode& node, int threshold);

// Discards what no selection at this threshold or above takes.
void J2KBlockNode_Trim(J2KBlockNode& node, int threshold);

// ISO/IEC 15444-1 B.10.4 to B.10.7, for the block's selected passes.
void J2KPacketHeader_EncodeBlock(J2KHeaderState& state, int index, const J2KBlockNode& node, int style, int layer,
                                 J2KHeaderBits& bits);

// Table B.4. A count is written in the first of these fields that can hold it; those before it are all ones.
struct J2KPassCountField {
    int first;
    int bits;
};
inline constexpr J2KPassCountField kPassCountFields[] = {{1, 1}, {2, 1}, {3, 2}, {6, 5}, {37, 7}};

// The width of the length of a codeword segment.
constexpr int LengthBits(int lblock, int passes)
{
    return lblock + static_cast<int>(std::bit_width(unsigned(passes))) - 1;
}

} // namespace vorn::j2k
