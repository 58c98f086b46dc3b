/*
 * Holds the coded passes of a block, chooses which of them a layer takes, and writes the block's
 * part of a packet header. The choice rests on slopes: a selection runs until a slope falls to the
 * threshold, and the next layer continues after the passes already included.
 * J2KPacketHeader_EncodeBlock expects the selection and both tag trees to be filled in beforehand,
 * and changes the trees and the length width as it writes.
 */
#include "codecs/jpeg2000/packets/block_node.h"

namespace vorn::j2k {
namespace {

// A slope of 0 marks a pass after which the block cannot be cut, so it does not end a selection by
// itself. A slope equal to the threshold does.
bool Stops(const J2KPass& pass, int threshold)
{
    return pass.slope != 0 && pass.slope <= threshold;
}

// Seven passes are written as 1, 1, 11 and 00001: the first three fields overflow and are filled
// with ones, and the fourth holds 7 - 6 = 1. The count must lie between 1 and 164, the most that
// the last field can express (37 + 127).
void PutPassCount(J2KHeaderBits& bits, int count)
{
    for (const J2KPassCountField& field : kPassCountFields) {
        const int allOnes = (1 << field.bits) - 1;
        if (count >= field.first)
            J2KHeaderBits_PutBits(bits, std::min(count - field.first, allOnes), field.bits);
    }
}

// Groups the selected passes into codeword segments and sums the bytes of each. It starts after
// the passes of earlier layers, whose lengths have already been written.
template <typename Visit>
void ForEachSegment(const J2KBlockNode& node, const J2KBlockProgress& progress, int style, const Visit& visit)
{
    const int end = progress.included.passes + progress.selected.passes;
    for (int pass = progress.included.passes; pass < end;) {
        J2KPortion segment{PassesInSegment(style, pass, end - pass)};
        for (int i = 0; i < segment.passes; ++i)
            segment.bytes += node.passes[pass++].length;
        visit(segment);
    }
}

void PutLengths(J2KHeaderBits& bits, const J2KBlockNode& node, J2KBlockProgress& progress, int style)
{
    // The width must suit every segment before the first length is written, hence the two walks. A
    // single pass of 20 bytes raises lblock from 3 to 5, written as two ones and the closing zero.
    // Four passes add 2 bits to the width, so the same 20 bytes would fit without a raise. The
    // raised value is kept for later layers.
    ForEachSegment(node, progress, style, [&](J2KPortion segment) {
        for (; segment.bytes >> LengthBits(progress.lblock, segment.passes) != 0; ++progress.lblock)
            J2KHeaderBits_PutBit(bits, true);
    });
    J2KHeaderBits_PutBit(bits, false);
    ForEachSegment(node, progress, style, [&](J2KPortion segment) {
        J2KHeaderBits_PutBits(bits, segment.bytes, LengthBits(progress.lblock, segment.passes));
    });
}

} // namespace

void J2KHeaderState_Reset(J2KHeaderState& state, J2KPoint blocks)
{
    J2KTagTree_Reset(state.inclusion, blocks);
    // Copies the tree just reset, which gives both the same shape.
    state.missingPlanes = state.inclusion;
    state.blocks.assign(blocks.Area(), {});
}

// Expects a node that holds no bytes yet: the passes are replaced but the bytes appended, and the
// two must describe the same data.
void J2KBlockNode_StorePasses(J2KBlockNode& node, const J2KBlockJob& job)
{
    if (job.passes.empty())
        return;
    node.missingPlanes = job.missingPlanes;
    node.passes = job.passes;
    node.bytes.Append(job.bytes);
}

// With slopes 900, 0, 700, 0, 300 and a threshold of 400, the scan stops at the fifth pass and
// returns three: the fourth was scanned, but no truncation point follows it. The bytes count from
// `first`, not from the start of the block.
J2KPortion J2KBlockNode_SelectLayer(const J2KBlockNode& node, int first, int threshold)
{
    J2KPortion scanned;
    J2KPortion selected;
    for (const J2KPass& pass : std::span(node.passes).subspan(first)) {
        if (Stops(pass, threshold))
            break;
        scanned = {scanned.passes + 1, scanned.bytes + pass.length};
        if (pass.slope != 0)
            selected = scanned;
    }
    return selected;
}

int J2KBlockNode_NextSlope(const J2KBlockNode& node, int threshold)
{
    const auto stop = std::ranges::find_if(node.passes, [&](const J2KPass& pass) { return Stops(pass, threshold); });
    return stop == node.passes.end() ? 0 : stop->slope;
}

void J2KBlockNode_Trim(J2KBlockNode& node, int threshold)
{
    // Selecting from pass 0 makes the byte count an offset into the whole chain, so passes and
    // bytes are cut at the same place.
    const J2KPortion kept = J2KBlockNode_SelectLayer(node, 0, threshold);
    node.passes.resize(kept.passes);
    node.bytes.Truncate(kept.bytes);
}

void J2KPacketHeader_EncodeBlock(J2KHeaderState& state, int index, const J2KBlockNode& node, int style, int layer,
                                 J2KHeaderBits& bits)
{
    J2KBlockProgress& progress = state.blocks[index];
    const bool includedBefore = progress.included.passes > 0;
    // The tag tree codes only the first inclusion of a block; from then on a single bit tells
    // whether it contributes to the layer.
    if (includedBefore)
        J2KHeaderBits_PutBit(bits, progress.selected.passes > 0);
    else
        J2KTagTree_Encode(state.inclusion, index, layer + 1, bits);
    if (progress.selected.passes == 0)
        return;

    // The number of missing planes is sent once, with the block's first contribution, and has to
    // precede the pass count.
    if (!includedBefore)
        J2KTagTree_Encode(state.missingPlanes, index, node.missingPlanes + 1, bits);
    PutPassCount(bits, progress.selected.passes);
    PutLengths(bits, node, progress, style);
}

} // namespace vorn::j2k
