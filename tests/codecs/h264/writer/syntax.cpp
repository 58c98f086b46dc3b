/*
 * Turns plain parameter structures into H.264 syntax: complete units for the two parameter sets,
 * and a slice header as bits. The header goes into the caller's BitWriter because the slice data
 * continues in the same unit. Its fields depend on the Sps and Pps passed along, so these have to
 * be the ones the stream carries. The slice group map is computed from the same structures, so
 * that a caller can tell which units belong to which group, and a last step joins finished units
 * into a byte stream.
 */
#include "tests/codecs/h264/writer/syntax.h"

#include <algorithm>

namespace vorn::test::h264w {
namespace {

// The smallest number of bits that can tell value cases apart: 5 gives 3, as 1, 2 and 4 are too
// small and 8 is not. Values of 1 or less give 0.
int CeilLog2(int value)
{
    int bits = 0;
    while ((1 << bits) < value)
        ++bits;
    return bits;
}

void WriteVui(BitWriter& bits, const Sps& sps)
{
    bits.Flag(false).Flag(false).Flag(false).Flag(false); // aspect ratio, overscan, video signal, chroma location
    // With both HRD flags 0, low_delay_hrd_flag is left out of the syntax, so the next flag is
    // already bitstream_restriction's.
    bits.Flag(false).Flag(false).Flag(false).Flag(false); // timing, NAL HRD, VCL HRD, pic_struct
    bits.Flag(true).Flag(true);                           // bitstream_restriction, vectors over picture boundaries
    bits.Ue(0).Ue(0).Ue(16).Ue(16);                       // no size limits, vectors of any length
    // The reorder depth may not exceed the buffering. A depth of 0 tells a decoder that it need
    // not hold pictures back for output order.
    bits.Ue(sps.maxReorderFrames).Ue(sps.maxDecFrameBuffering);
}

void WriteReorderings(BitWriter& bits, const std::vector<Reordering>& reorderings)
{
    bits.Flag(!reorderings.empty());
    if (reorderings.empty())
        return;
    for (const Reordering& entry : reorderings)
        bits.Ue(entry.idc).Ue(entry.value);
    bits.Ue(3);
}

// Writes exactly active entries, since the decoder counts by the active references and not by the
// table. A shorter vector is filled up with default Weight values, and surplus entries are
// ignored.
void WriteWeights(BitWriter& bits, const std::vector<Weight>& weights, int active)
{
    for (int index = 0; index < active; ++index) {
        const Weight weight = index < static_cast<int>(weights.size()) ? weights[index] : Weight{};
        // Where a flag is 0 the decoder takes the neutral weight, 1 shifted left by the
        // denominator, and offset 0.
        bits.Flag(weight.luma);
        if (weight.luma)
            bits.Se(weight.lumaWeight).Se(weight.lumaOffset);
        bits.Flag(weight.chroma);
        if (weight.chroma)
            for (int plane = 0; plane < 2; ++plane)
                bits.Se(weight.chromaWeight[plane]).Se(weight.chromaOffset[plane]);
    }
}

// Called for reference pictures only. An IDR picture has two flags in place of the operation list,
// so its mmcos are not written.
void WriteMarking(BitWriter& bits, const SliceHeader& header)
{
    if (header.idr) {
        bits.Flag(header.noOutputOfPriorPics).Flag(header.longTermReference);
        return;
    }
    bits.Flag(!header.mmcos.empty());
    if (header.mmcos.empty())
        return;
    for (const Mmco& mmco : header.mmcos) {
        bits.Ue(mmco.op);
        // Operation 3 needs both the picture difference and the long-term index, in this order;
        // operation 5 has no operand.
        if (mmco.op == 1 || mmco.op == 3)
            bits.Ue(mmco.differenceOfPicNumsMinus1);
        if (mmco.op == 2)
            bits.Ue(mmco.longTermPicNum);
        if (mmco.op == 3 || mmco.op == 6)
            bits.Ue(mmco.longTermFrameIdx);
        if (mmco.op == 4)
            bits.Ue(mmco.maxLongTermFrameIdxPlus1);
    }
    bits.Ue(0);
}

// The box-out spiral of 8.2.2.4: group 0 grows from the centre, one vacant unit at a time.
std::vector<int> BoxOut(int width, int height, int units, int group0Units, bool direction)
{
    const int flag = direction ? 1 : 0;
    std::vector<int> map(static_cast<std::size_t>(units), 1);
    // For 4x3 units and direction false the walk starts at (2, 1) heading left, and goes on to (1,
    // 1), (1, 0), (2, 0) and (3, 0).
    int x = (width - flag) / 2;
    int y = (height - flag) / 2;
    int leftBound = x, topBound = y, rightBound = x, bottomBound = y;
    int xDir = flag - 1;
    int yDir = flag;
    // k counts the units taken, not the steps, because at the picture's edge the walk can cross
    // units it already has. group0Units must not exceed units, or the loop would never end; the
    // caller clamps it.
    for (int k = 0; k < group0Units;) {
        int& unit = map[static_cast<std::size_t>(y * width + x)];
        if (unit == 1) {
            unit = 0;
            ++k;
        }
        // On reaching a bound of the box the walk pushes that bound out by one, steps onto it and
        // turns. At the picture's edge the clamp keeps the position, and only the direction
        // changes.
        if (xDir == -1 && x == leftBound) {
            leftBound = std::max(leftBound - 1, 0);
            x = leftBound;
            xDir = 0;
            yDir = 2 * flag - 1;
        } else if (xDir == 1 && x == rightBound) {
            rightBound = std::min(rightBound + 1, width - 1);
            x = rightBound;
            xDir = 0;
            yDir = 1 - 2 * flag;
        } else if (yDir == -1 && y == topBound) {
            topBound = std::max(topBound - 1, 0);
            y = topBound;
            xDir = 1 - 2 * flag;
            yDir = 0;
        } else if (yDir == 1 && y == bottomBound) {
            bottomBound = std::min(bottomBound + 1, height - 1);
            y = bottomBound;
            xDir = 2 * flag - 1;
            yDir = 0;
        } else {
            x += xDir;
            y += yDir;
        }
    }
    return map;
}

} // namespace

// The deblocking setting reaches the stream only if the Pps has deblockingControlPresent, as
// WriteSliceHeader omits the field otherwise.
SliceHeader UnfilteredSlice(SliceType type, int frameNum, int pocLsb, int nalRefIdc)
{
    SliceHeader header;
    header.type = type;
    header.frameNum = frameNum;
    header.pocLsb = pocLsb;
    header.nalRefIdc = nalRefIdc;
    header.disableDeblocking = 1;
    return header;
}

Bytes WriteSps(const Sps& sps)
{
    BitWriter bits;
    // constraint_set0_flag for Baseline streams, constraint_set1_flag for Main; none for Extended, whose SP slices
    // neither profile has.
    const int constraints = sps.profile == 66 ? 0x80 : sps.profile == 77 ? 0x40 : 0x00;
    // The constraint flags fill their byte from the top bit down, so 0x80 is flag 0 and 0x40 is
    // flag 1.
    bits.U(8, sps.profile).U(8, constraints).U(8, sps.level).Ue(sps.id);
    bits.Ue(sps.log2MaxFrameNum - 4).Ue(sps.pocType);
    if (sps.pocType == 0)
        bits.Ue(sps.log2MaxPocLsb - 4);
    if (sps.pocType == 1) {
        bits.Flag(sps.deltaPicOrderAlwaysZero).Se(sps.offsetForNonRefPic).Se(sps.offsetForTopToBottomField);
        bits.Ue(sps.offsetForRefFrame.size());
        for (const int offset : sps.offsetForRefFrame)
            bits.Se(offset);
    }
    // The height counts map units, which are two macroblock rows each when frameMbsOnly is false:
    // 1088 lines are 68 units in a frame-only stream and 34 otherwise.
    bits.Ue(sps.maxRefFrames).Flag(sps.gapsAllowed).Ue(sps.widthMbs - 1).Ue(sps.heightMapUnits - 1);
    bits.Flag(sps.frameMbsOnly);
    if (!sps.frameMbsOnly)
        bits.Flag(sps.mbaff);
    bits.Flag(true).Flag(sps.cropBottom > 0); // direct_8x8_inference, frame_cropping
    // The crop is in units of two luma lines for frame-only 4:2:0 and four otherwise, so showing
    // 1080 of 1088 lines takes 4 or 2.
    if (sps.cropBottom > 0)
        bits.Ue(0).Ue(0).Ue(0).Ue(sps.cropBottom);
    // A negative maxReorderFrames means no VUI at all, whereas 0 is a real depth and is written.
    bits.Flag(sps.maxReorderFrames >= 0);
    if (sps.maxReorderFrames >= 0)
        WriteVui(bits, sps);
    return bits.Unit(kNalSps);
}

Bytes WritePps(const Pps& pps)
{
    BitWriter bits;
    bits.Ue(pps.id).Ue(pps.spsId).Flag(pps.cabac).Flag(pps.bottomFieldPicOrderInFramePresent).Ue(pps.sliceGroups - 1);
    if (pps.sliceGroups > 1) {
        bits.Ue(pps.mapType);
        // Map type 1 has no parameters, so none of these branches takes it.
        if (pps.mapType == 0)
            for (const int run : pps.runLengths)
                bits.Ue(run - 1);
        if (pps.mapType == 2)
            for (const auto& [topLeft, bottomRight] : pps.rectangles)
                bits.Ue(topLeft).Ue(bottomRight);
        if (pps.mapType >= 3 && pps.mapType <= 5)
            bits.Flag(pps.changeDirection).Ue(pps.changeRate - 1);
        if (pps.mapType == 6) {
            // The count has to equal the number of map units. Each id takes just enough bits for
            // the group count, for example 2 bits for 3 groups.
            bits.Ue(pps.groupIds.size() - 1);
            for (const int group : pps.groupIds)
                bits.U(CeilLog2(pps.sliceGroups), static_cast<std::uint64_t>(group));
        }
    }
    bits.Ue(pps.refIdxL0Active - 1).Ue(pps.refIdxL1Active - 1).Flag(pps.weightedPred).U(2, pps.weightedBipredIdc);
    // Both initial QPs are sent relative to 26, so an initQp of 30 is written as 4.
    bits.Se(pps.initQp - 26).Se(pps.initQs - 26).Se(pps.chromaQpOffset);
    bits.Flag(pps.deblockingControlPresent).Flag(pps.constrainedIntra).Flag(pps.redundantPicCntPresent);
    return bits.Unit(kNalPps);
}

// Leaves the writer right after the last header field, neither aligned nor closed; alignment for
// CABAC is up to the caller.
void WriteSliceHeader(BitWriter& bits, const Sps& sps, const Pps& pps, const SliceHeader& header)
{
    const bool b = header.type == SliceType::B;
    // SP slices share the reference list and weighting syntax of P slices.
    const bool p = header.type == SliceType::P || header.type == SliceType::SP;
    bits.Ue(header.firstMb).Ue(static_cast<int>(header.type)).Ue(pps.id);
    bits.U(sps.log2MaxFrameNum, static_cast<std::uint64_t>(header.frameNum));
    if (!sps.frameMbsOnly) {
        bits.Flag(header.field);
        if (header.field)
            bits.Flag(header.bottom);
    }
    if (header.idr)
        bits.Ue(header.idrPicId);
    // Only a frame carries the second order count difference, since a field has a single count of
    // its own.
    const bool framePocPair = pps.bottomFieldPicOrderInFramePresent && !header.field;
    if (sps.pocType == 0) {
        bits.U(sps.log2MaxPocLsb, static_cast<std::uint64_t>(header.pocLsb));
        if (framePocPair)
            bits.Se(header.deltaPocBottom);
    }
    if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        bits.Se(header.deltaPoc[0]);
        if (framePocPair)
            bits.Se(header.deltaPoc[1]);
    }
    if (pps.redundantPicCntPresent)
        bits.Ue(header.redundantPicCnt);
    if (b)
        bits.Flag(header.directSpatial);
    if (p || b) {
        // One flag serves both lists, so a B slice that overrides one count still has to write
        // both.
        const bool override = header.activeL0 || header.activeL1;
        bits.Flag(override);
        if (override) {
            bits.Ue(header.ActiveL0(pps) - 1);
            if (b)
                bits.Ue(header.ActiveL1(pps) - 1);
        }
        WriteReorderings(bits, header.reorderL0);
        if (b)
            WriteReorderings(bits, header.reorderL1);
    }
    if ((pps.weightedPred && p) || (pps.weightedBipredIdc == 1 && b)) {
        bits.Ue(header.lumaLog2Denom).Ue(header.chromaLog2Denom);
        WriteWeights(bits, header.weightsL0, header.ActiveL0(pps));
        if (b)
            WriteWeights(bits, header.weightsL1, header.ActiveL1(pps));
    }
    if (header.nalRefIdc != 0)
        WriteMarking(bits, header);
    if (pps.cabac && header.Inter())
        bits.Ue(header.cabacInitIdc);
    bits.Se(header.qpDelta);
    if (header.type == SliceType::SP)
        bits.Flag(header.spForSwitch).Se(header.qsDelta);
    if (pps.deblockingControlPresent) {
        bits.Ue(header.disableDeblocking);
        // The two filter offsets are present unless the filter is fully off.
        if (header.disableDeblocking != 1)
            bits.Se(0).Se(0);
    }
    if (pps.sliceGroups > 1 && pps.mapType >= 3 && pps.mapType <= 5) {
        const int units = sps.widthMbs * sps.heightMapUnits;
        // The cycle can run from 0 to the rounded-up quotient, one more value than the quotient
        // itself. For 99 units at rate 10 that is 0 to 10, so 11 values and 4 bits.
        bits.U(CeilLog2(units / pps.changeRate + (units % pps.changeRate ? 1 : 0) + 1),
               static_cast<std::uint64_t>(header.sliceGroupChangeCycle));
    }
}

// Gives the group of each map unit. The index is a macroblock address only where a unit is one
// macroblock, as in frame-only streams. The change cycle matters to types 3 to 5 alone.
std::vector<int> MbToSliceGroupMap(const Sps& sps, const Pps& pps, int sliceGroupChangeCycle)
{
    const int width = sps.widthMbs;
    const int height = sps.heightMapUnits;
    const int units = width * height;
    const int groups = pps.sliceGroups;
    // The clamp stops the growing group at the full picture: cycle 3 at rate 5 would be 15 units,
    // but only 12 exist in a 4x3 picture. BoxOut relies on it to finish.
    const int group0Units = std::min(sliceGroupChangeCycle * pps.changeRate, units);
    const int flag = pps.changeDirection ? 1 : 0;
    // The size of the part that comes first in scan order. With 12 units, 5 of them in group 0 and
    // the direction flag set, the first 7 units go to group 1 and the last 5 to group 0.
    const int upperLeft = flag ? units - group0Units : group0Units;
    std::vector<int> map(static_cast<std::size_t>(units), 0);
    if (groups == 1)
        return map;
    switch (pps.mapType) {
    case 0:
        // The runs repeat in turn until the picture is full, and the last may be cut short: runs
        // of 2 and 3 over 12 units give 0 0 1 1 1 0 0 1 1 1 0 0. At least one run has to be
        // positive for the loop to end.
        for (int unit = 0; unit < units;)
            for (int group = 0; group < groups && unit < units; ++group)
                for (int run = 0; run < pps.runLengths[static_cast<std::size_t>(group)] && unit < units; ++run)
                    map[static_cast<std::size_t>(unit++)] = group;
        break;
    case 1:
        // Each row shifts the pattern by half the group count, so that two groups form a
        // chessboard: 0 1 0 1, then 1 0 1 0.
        for (int unit = 0; unit < units; ++unit)
            map[static_cast<std::size_t>(unit)] = ((unit % width) + (((unit / width) * groups) / 2)) % groups;
        break;
    case 2:
        std::fill(map.begin(), map.end(), groups - 1);
        // Going from the highest group down lets the lower one win where rectangles overlap.
        for (int group = groups - 2; group >= 0; --group) {
            const auto [topLeft, bottomRight] = pps.rectangles[static_cast<std::size_t>(group)];
            // Both corners are inclusive. At width 4, corners 1 and 6 cover columns 1 and 2 of
            // rows 0 and 1.
            for (int y = topLeft / width; y <= bottomRight / width; ++y)
                for (int x = topLeft % width; x <= bottomRight % width; ++x)
                    map[static_cast<std::size_t>(y * width + x)] = group;
        }
        break;
    case 3:
        map = BoxOut(width, height, units, group0Units, pps.changeDirection);
        break;
    case 4:
        for (int unit = 0; unit < units; ++unit)
            map[static_cast<std::size_t>(unit)] = unit < upperLeft ? flag : 1 - flag;
        break;
    case 5: {
        // The same split as type 4, but k counts down the columns, so the border between the
        // groups runs vertically.
        int k = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                map[static_cast<std::size_t>(y * width + x)] = k++ < upperLeft ? flag : 1 - flag;
        break;
    }
    default:
        // Explicit ids are taken as they are, so groupIds needs one for each map unit.
        map = pps.groupIds;
        break;
    }
    return map;
}

// Keeps the order given, so the parameter sets have to come before the slices that use them.
Bytes AnnexB(const std::vector<Bytes>& units)
{
    Bytes stream;
    for (const Bytes& unit : units) {
        stream.insert(stream.end(), {0, 0, 0, 1});
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    return stream;
}

} // namespace vorn::test::h264w
