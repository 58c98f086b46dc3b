/*
 * Keeps the decoder's record of what arrived intact and how it moved. ercInit makes the state for
 * a picture size, and ercReset then sizes and clears the condition maps. A segment is opened with
 * ercSegmentStart and closed with ercSegmentStop, and only then marked lost or correct, because
 * marking applies to the segment closed last. Apart from that, ercStoreMbMotion notes a region
 * mode, vector and reference for each 8x8 luma block, and the ec flags tell which syntax element
 * classes get substitute codes.
 */
#include "codecs/h264/decoder/concealment_state.h"

#include "codecs/h264/decoder/decoder_object.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/macroblock/partitions.h"
#include "codecs/h264/support/error.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {

namespace {

constexpr int kBlocksPerMb = 4; // 8x8 luma blocks
constexpr int kCoefficientClass = 6;
constexpr int kMvdLength = 31;
constexpr int kCoefficientLength = 5;

// Without a state, or with concealment switched off, the functions that reset, mark and store
// return at once.
bool Active(const ErcVariables* errorVar)
{
    return errorVar && errorVar->concealment;
}

template <class Value>
void Make(std::vector<Value>& values, std::size_t count, const char* what)
{
    Allocating(what, [&] { values.assign(count, Value{}); });
}

// The four 8x8 luma blocks of a macroblock in a picture `picSizeX` samples wide.
std::array<int, kBlocksPerMb> LumaBlocks(int mb, int picSizeX)
{
    // In a picture 64 samples wide, macroblock 5 gives 2 * 1 * 8 + 2 * 1 = 18, hence blocks 18,
    // 19, 26 and 27. Callers must rule out widths below 16, which would divide by zero here.
    const int mbsPerRow = picSizeX / 16;
    const int blocksPerRow = picSizeX / 8;
    const int top = 2 * (mb / mbsPerRow) * blocksPerRow + 2 * (mb % mbsPerRow);
    return {top, top + 1, top + blocksPerRow, top + blocksPerRow + 1};
}

// Gives every macroblock of the segment closed last its condition in all three components.
void MarkSegment(ErcVariables& errorVar, int picSizeX, int condition)
{
    // `currSegment` counts from 1; 0 means that no segment has been closed since the reset.
    if (errorVar.currSegment < 1 || errorVar.currSegment > errorVar.nOfSegments || picSizeX < 16)
        return;
    const ErcSegment& segment = errorVar.segments[errorVar.currSegment - 1];
    // Segment bounds are stored as they were given, so they are clamped here to the macroblocks
    // that the maps cover.
    const int last = std::min(segment.endMBPos, errorVar.nOfMBs - 1);
    for (int mb = std::max(segment.startMBPos, 0); mb <= last; ++mb) {
        for (const int block : LumaBlocks(mb, picSizeX))
            if (block < static_cast<int>(errorVar.yCondition.size()))
                errorVar.yCondition[block] = condition;
        errorVar.uCondition[mb] = condition;
        errorVar.vCondition[mb] = condition;
    }
}

// Which dependent classes a flagged class takes with it: a broken element makes those that follow from it unusable.
constexpr std::uint32_t Classes(std::initializer_list<int> members)
{
    std::uint32_t set = 0;
    for (const int member : members)
        set |= 1u << member;
    return set;
}

// Row n lists what set_ec_flag(n) flags. The relation goes one way: class 4 takes 6 to 10 with it,
// while class 10 takes only itself.
constexpr std::uint32_t kFlaggedWith[kEcFlags] = {
    Classes({0, 1, 2, 3, 5, 11, 12, 13, 14, 15}),
    Classes({1, 2, 3, 5, 11, 12, 13, 14, 15}),
    Classes({2, 3, 5, 11, 12, 13, 14, 15}),
    Classes({3, 5, 11, 12, 13, 14, 15}),
    Classes({4, 6, 7, 8, 9, 10}),
    Classes({5, 11, 12, 13, 14, 15}),
    Classes({6, 7, 8, 9, 10}),
    Classes({7, 8, 9, 10}),
    Classes({8, 9, 10}),
    Classes({9, 10}),
    Classes({10}),
    Classes({11, 12, 13, 14, 15}),
    Classes({12, 13, 14, 15}),
    Classes({13, 14, 15}),
    Classes({14, 15}),
    Classes({15}),
    Classes({16}),
    Classes({17}),
};

// The mean of a quarter's four 4x4 vectors of `list`, rounded as (a + b + c + d + 2) / 4 towards zero; `topLeft` is
// the quarter's first block in a motion field `stride` blocks wide.
std::array<int, 2> MeanVector(const BlockMotion* topLeft, std::size_t stride, int list)
{
    // Components 1, 2, 2, 1 give 8 / 4 = 2, but their negatives give -4 / 4 = -1, since the 2 is
    // added whatever the sign.
    const BlockMotion* below = topLeft + stride;
    std::array<int, 2> mean{};
    for (int c = 0; c < 2; ++c)
        mean[c] =
            (topLeft[0].mv[list][c] + topLeft[1].mv[list][c] + below[0].mv[list][c] + below[1].mv[list][c] + 2) / 4;
    return mean;
}

// Sizes count 4x4 blocks, so a side below 2 means that the quarter holds more than one vector.
bool SplitBelow8x8(const MbDecoder& m, int quarter)
{
    if (m.mb->mb_type != kInter8x8)
        return false;
    int width = 0;
    int height = 0;
    sub_partition_size(false, m.sub_mb_type[quarter], width, height);
    return width < 2 || height < 2;
}

// The region mode that covers every quarter of an intra or a skipped P macroblock, which have no motion; else -1.
int MotionlessRegion(const MbDecoder& m)
{
    switch (m.mb->mb_type) {
    case kIntra16x16:
    case kIPCM:
        return kRegionIntra16x16;
    case kIntra4x4:
    case kSI4x4:
        return kRegionIntra4x4;
    case kSkipOrDirect:
        // In a B slice the same type does have motion, so it goes through InterQuarter.
        return m.header.slice_type == B_SLICE ? -1 : kRegionInterCopy;
    default:
        return -1;
    }
}

// Sums up one quarter as a single vector and reference. In B slices the vector is a mean and the
// mode is the split one, whatever the macroblock type.
ErcObject InterQuarter(const MbDecoder& m, int quarter, const BlockMotion* topLeft, std::size_t stride)
{
    const Macroblock& mb = *m.mb;
    ErcObject record;
    int list = 0;
    if (m.header.slice_type == B_SLICE) {
        // List 1 is taken only when the quarter predicts from it alone; any other direction falls
        // back to list 0.
        list = mb.quarter_pred_dir[quarter] == kPredL1 ? 1 : 0;
        record.regionMode = kRegionInterSplit;
        record.mv = MeanVector(topLeft, stride, list);
    } else {
        record.regionMode = mb.mb_type == kInter16x16 ? kRegionInter16x16 : kRegionInterSplit;
        // An undivided quarter has the same vector in all its blocks, so the first one will do.
        record.mv = SplitBelow8x8(m, quarter) ? MeanVector(topLeft, stride, 0)
                                              : std::array<int, 2>{topLeft->mv[0][0], topLeft->mv[0][1]};
    }
    // A negative index, which marks an unused reference, is recorded as 0.
    record.ref = std::max<int>(topLeft->ref_idx[list], 0);
    return record;
}

} // namespace

std::unique_ptr<ErcVariables> ercOpen()
{
    return Allocating("ercOpen: errorVar", [] { return std::make_unique<ErcVariables>(); });
}

// Replaces any earlier state. The maps and segments are not made here, so ercReset has to follow
// before anything can be marked.
void ercInit(H264DecoderObject* pDec, int pic_sizex, int pic_sizey, int flag)
{
    ConcealmentState& state = pDec->concealment;
    ercFree(pDec, state.errorVar.get());
    // One record for each 8x8 block: 64 by 48 samples give 3072 / 64 = 48, four for each of 12
    // macroblocks. A negative size counts as 0.
    const std::size_t blocks = static_cast<std::size_t>(std::max(pic_sizex, 0)) * std::max(pic_sizey, 0) / 64;
    Make(state.erc_object_list, blocks, "ercInit: pDec->erc_object_list");
    state.errorVar = ercOpen();
    ercSetEnabled(state.errorVar.get(), flag);
}

// Prepares the maps for `nOfMBs` macroblocks, reusing the buffers while that number stays the
// same.
void ercReset(ErcVariables* errorVar, int nOfMBs, int numOfSegments, int picSizeX)
{
    if (!Active(errorVar) || nOfMBs < 0 || numOfSegments < 0)
        return;
    ErcVariables& e = *errorVar;
    // Maps of another size are dropped, and with them the previous luma conditions. The zero count
    // then sends the code below into the allocating branch.
    if (nOfMBs != e.nOfMBs && e.nOfMBs != 0) {
        e.yCondition = e.prevFrameYCondition = e.uCondition = e.vCondition = {};
        e.segments = {};
        e.nOfMBs = e.nOfSegments = 0;
    }
    const auto mbs = static_cast<std::size_t>(nOfMBs);
    if (e.nOfMBs != 0) {
        // Keeps the last luma conditions as the previous ones. The older map comes back in
        // exchange and is overwritten below; chroma has no such history.
        std::swap(e.yCondition, e.prevFrameYCondition);
    } else {
        Make(e.segments, static_cast<std::size_t>(numOfSegments), "ercReset: errorVar->segments");
        e.nOfSegments = numOfSegments;
        Make(e.yCondition, kBlocksPerMb * mbs, "ercReset: errorVar->yCondition");
        Make(e.prevFrameYCondition, kBlocksPerMb * mbs, "ercReset: errorVar->prevFrameYCondition");
        Make(e.uCondition, mbs, "ercReset: errorVar->uCondition");
        Make(e.vCondition, mbs, "ercReset: errorVar->vCondition");
        e.nOfMBs = nOfMBs;
    }
    std::fill(e.yCondition.begin(), e.yCondition.end(), kErcEmpty);
    std::fill(e.uCondition.begin(), e.uCondition.end(), kErcEmpty);
    std::fill(e.vCondition.begin(), e.vCondition.end(), kErcEmpty);
    // The segment count can change while the macroblock count does not.
    if (e.nOfSegments != numOfSegments) {
        Make(e.segments, static_cast<std::size_t>(numOfSegments), "ercReset: errorVar->segments");
        e.nOfSegments = numOfSegments;
    }
    // Until it is started and stopped, a segment spans the whole picture and counts as corrupted.
    std::fill(e.segments.begin(), e.segments.end(), ErcSegment{0, nOfMBs - 1, 1});
    e.currSegment = 0;
    e.nOfCorruptedSegments = 0;
    static_cast<void>(picSizeX); // the maps follow from the macroblock count alone
}

// `segment` counts from 0 here and in ercSegmentStop; numbers outside the table are ignored.
void ercSegmentStart(int currMBNum, int segment, ErcVariables* errorVar)
{
    if (!Active(errorVar) || segment < 0 || segment >= errorVar->nOfSegments)
        return;
    errorVar->currSegmentCorrupted = 0;
    errorVar->segments[segment].fCorrupted = 0;
    errorVar->segments[segment].startMBPos = currMBNum;
}

void ercSegmentStop(int currMBNum, int segment, ErcVariables* errorVar)
{
    if (!Active(errorVar) || segment < 0 || segment >= errorVar->nOfSegments)
        return;
    // The end is inclusive: MarkSegment still marks this macroblock.
    errorVar->segments[segment].endMBPos = currMBNum;
    // Stored one higher, so that 0 stays free for "none closed".
    errorVar->currSegment = segment + 1;
}

void ercMarkSegmentLost(int picSizeX, ErcVariables* errorVar)
{
    if (!Active(errorVar) || errorVar->currSegment < 1)
        return;
    // Marking the same segment lost again does not count it twice; ercSegmentStart clears the note
    // for the next one.
    if (!errorVar->currSegmentCorrupted) {
        ++errorVar->nOfCorruptedSegments;
        errorVar->currSegmentCorrupted = 1;
    }
    MarkSegment(*errorVar, picSizeX, kErcCorrupted);
    errorVar->segments[errorVar->currSegment - 1].fCorrupted = 1;
}

// Overwrites the conditions and clears the segment's own flag, but leaves the count of corrupted
// segments alone.
void ercMarkSegmentOk(int picSizeX, ErcVariables* errorVar)
{
    if (!Active(errorVar) || errorVar->currSegment < 1)
        return;
    MarkSegment(*errorVar, picSizeX, kErcCorrect);
    errorVar->segments[errorVar->currSegment - 1].fCorrupted = 0;
}

// A negative `comp` marks all three components, 0 only luma, and 1 or 2 only the U or V map.
void ercMarkMbConcealed(int currMBNum, int comp, int picSizeX, ErcVariables* errorVar)
{
    if (!Active(errorVar) || currMBNum < 0 || currMBNum >= errorVar->nOfMBs || picSizeX < 16)
        return;
    if (comp <= 0)
        for (const int block : LumaBlocks(currMBNum, picSizeX))
            if (block < static_cast<int>(errorVar->yCondition.size()))
                errorVar->yCondition[block] = kErcConcealed;
    if (comp < 0 || comp == 1)
        errorVar->uCondition[currMBNum] = kErcConcealed;
    if (comp < 0 || comp == 2)
        errorVar->vCondition[currMBNum] = kErcConcealed;
}

void ercSetEnabled(ErcVariables* errorVar, int flag)
{
    if (errorVar)
        errorVar->concealment = flag;
}

// Releases `errorVar` only if it is the state this decoder owns, after which the caller's pointer
// is no longer valid. The motion records go in either case, even when it is null.
void ercFree(H264DecoderObject* pDec, ErcVariables* errorVar)
{
    ConcealmentState& state = pDec->concealment;
    if (errorVar && errorVar == state.errorVar.get())
        state.errorVar.reset();
    state.erc_object_list = {};
}

void ercStoreMbMotion(const MbDecoder& m)
{
    ConcealmentState& state = m.decoder.concealment;
    // Records lie in macroblock order, four in a row, unlike the luma condition map, which runs in
    // rows across the picture.
    const auto first = static_cast<std::size_t>(kBlocksPerMb) * static_cast<std::size_t>(m.address);
    if (!Active(state.errorVar.get()) || first + kBlocksPerMb > state.erc_object_list.size())
        return;
    ErcObject* records = &state.erc_object_list[first];
    // These macroblocks get default records with just the mode set, and add nothing to the motion
    // sum.
    if (const int region = MotionlessRegion(m); region >= 0) {
        for (int quarter = 0; quarter < kBlocksPerMb; ++quarter) {
            records[quarter] = ErcObject{};
            records[quarter].regionMode = region;
        }
        return;
    }
    const auto stride = static_cast<std::size_t>(m.picture.block_width);
    const BlockMotion* blocks = &m.picture.Motion(4 * m.mb_x, 4 * m.mb_y);
    for (int quarter = 0; quarter < kBlocksPerMb; ++quarter) {
        // A quarter is two 4x4 blocks wide and high. With a stride of 16, quarter 3 begins at 2 *
        // 16 + 2 = 34.
        const BlockMotion* topLeft = blocks + 2 * stride * static_cast<std::size_t>(quarter / 2) + 2 * (quarter % 2);
        records[quarter] = InterQuarter(m, quarter, topLeft, stride);
        // Adds up absolute vector components over all macroblocks stored; nothing here sets the
        // sum back or divides it.
        state.erc_mvperMB += std::abs(records[quarter].mv[0]) + std::abs(records[quarter].mv[1]);
    }
}

// Flags only accumulate, until reset_ec_flags clears them all. A class outside the table is
// ignored.
void set_ec_flag(H264DecoderObject* pDec, int se)
{
    if (se < 0 || se >= kEcFlags)
        return;
    for (int member = 0; member < kEcFlags; ++member)
        if (kFlaggedWith[se] & (1u << member))
            pDec->concealment.ec_flag[member] = 1;
}

void reset_ec_flags(H264DecoderObject* pDec)
{
    pDec->concealment.ec_flag.fill(0);
}

// Returns 1 after giving a flagged element a made-up length and info, or 0 with the element
// untouched. It fills in neither value, so the mapping still has to be applied.
int get_concealed_element(const H264DecoderObject* pDec, SyntaxElement* sym)
{
    // A class without a flag has nothing to stand in for it.
    const int se = sym->type;
    if (se < 0 || se >= kEcFlags || !pDec->concealment.ec_flag[se])
        return 0;
    if (se == 0) {
        sym->len = kMvdLength;
        sym->inf = 0;
    } else if (se == kCoefficientClass) {
        sym->len = kCoefficientLength;
        sym->inf = 0;
    } else {
        // Length 1 without info bits is code number 0, which linfo_ue and linfo_se both turn into
        // 0.
        sym->len = 1;
        sym->inf = 0;
    }
    return 1;
}

} // namespace vorn::h264
