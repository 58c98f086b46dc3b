// The parameter sets and slice headers of a test stream, written field by field from ITU-T H.264, 7.3.2 and 7.3.3.
// Baseline, Extended and Main syntax with either entropy coder, 8-bit 4:2:0.
#pragma once

#include "tests/codecs/h264/writer/bit_writer.h"

#include <array>
#include <vector>

namespace vorn::test::h264w {

enum NalType {
    kNalSlice = 1,
    kNalIdr = 5,
    kNalSps = 7,
    kNalPps = 8
};
enum class SliceType {
    P = 0,
    B = 1,
    I = 2,
    SP = 3
};

struct Sps {
    int profile = 66;
    int level = 30;
    int id = 0;
    int log2MaxFrameNum = 4;
    int pocType = 0;
    int log2MaxPocLsb = 8;
    // Picture order count type 1 (8.2.1.2).
    bool deltaPicOrderAlwaysZero = false;
    int offsetForNonRefPic = 0;
    int offsetForTopToBottomField = 0;
    std::vector<int> offsetForRefFrame;
    int maxRefFrames = 1;
    bool gapsAllowed = false;
    int widthMbs = 4;
    int heightMapUnits = 3; // macroblock rows of a frame, or of a field when frameMbsOnly is false
    bool frameMbsOnly = true;
    bool mbaff = false; // mb_adaptive_frame_field_flag: frames of the stream code macroblock pairs
    int cropBottom = 0; // frame_crop_bottom_offset: two luma lines each in a frame-only 4:2:0 stream
    // Written in the VUI so that every decoder buffers the same number of frames before output; -1 leaves the VUI out.
    int maxReorderFrames = -1;
    int maxDecFrameBuffering = 0;

    int FrameHeightMbs() const { return heightMapUnits * (frameMbsOnly ? 1 : 2); }
    int Width() const { return widthMbs * 16; }
    int Height() const { return FrameHeightMbs() * 16; }
    // Whether a picture of the given structure codes macroblock pairs (7.4.3, MbaffFrameFlag).
    bool PairsIn(bool fieldPicture) const { return mbaff && !frameMbsOnly && !fieldPicture; }
};

struct Pps {
    int id = 0;
    int spsId = 0;
    bool bottomFieldPicOrderInFramePresent = false;
    int sliceGroups = 1;
    int mapType = 0;
    std::vector<int> runLengths;                 // type 0, one per group
    std::vector<std::pair<int, int>> rectangles; // type 2: top left and bottom right, all groups but the last
    bool changeDirection = false;                // types 3 to 5
    int changeRate = 1;                          // types 3 to 5
    std::vector<int> groupIds;                   // type 6, one per map unit
    int refIdxL0Active = 1;
    int refIdxL1Active = 1;
    bool weightedPred = false;
    int weightedBipredIdc = 0;
    int initQp = 26;
    int initQs = 26;
    int chromaQpOffset = 0;
    bool deblockingControlPresent = true;
    bool constrainedIntra = false;
    bool redundantPicCntPresent = false;
    bool cabac = false; // entropy_coding_mode_flag
};

// One entry of ref_pic_list_modification: idc 0 or 1 with abs_diff_pic_num_minus1, idc 2 with long_term_pic_num.
struct Reordering {
    int idc;
    int value;
};

// One memory_management_control_operation and the fields that it takes (7.3.3.3).
struct Mmco {
    int op;
    int differenceOfPicNumsMinus1 = 0;
    int longTermPicNum = 0;
    int longTermFrameIdx = 0;
    int maxLongTermFrameIdxPlus1 = 0;
};

struct Weight {
    bool luma = false;
    int lumaWeight = 0;
    int lumaOffset = 0;
    bool chroma = false;
    std::array<int, 2> chromaWeight{};
    std::array<int, 2> chromaOffset{};
};

struct SliceHeader {
    int firstMb = 0; // first_mb_in_slice: counts pairs in an MBAFF frame
    SliceType type = SliceType::I;
    int nalRefIdc = 3;
    bool idr = false;
    int idrPicId = 0;
    int frameNum = 0;
    bool field = false;
    bool bottom = false;
    int pocLsb = 0;
    int deltaPocBottom = 0;
    std::array<int, 2> deltaPoc{};
    int redundantPicCnt = 0;
    bool directSpatial = true;
    int activeL0 = 0; // 0: the parameter set's default
    int activeL1 = 0;
    std::vector<Reordering> reorderL0;
    std::vector<Reordering> reorderL1;
    int lumaLog2Denom = 5;
    int chromaLog2Denom = 5;
    std::vector<Weight> weightsL0; // missing entries are written as absent
    std::vector<Weight> weightsL1;
    bool noOutputOfPriorPics = false;
    bool longTermReference = false;
    std::vector<Mmco> mmcos; // none: sliding window
    int cabacInitIdc = 0;
    int qpDelta = 0;
    bool spForSwitch = false;
    int qsDelta = 0;
    int disableDeblocking = 0;
    int sliceGroupChangeCycle = 0;

    bool Inter() const { return type != SliceType::I; }
    int ActiveL0(const Pps& pps) const { return activeL0 ? activeL0 : pps.refIdxL0Active; }
    int ActiveL1(const Pps& pps) const { return activeL1 ? activeL1 : pps.refIdxL1Active; }
    int SliceQp(const Pps& pps) const { return pps.initQp + qpDelta; }
};

// A slice of the given kind with the filter off, so that its pictures follow from the samples and copies alone.
SliceHeader UnfilteredSlice(SliceType type, int frameNum, int pocLsb, int nalRefIdc);

Bytes WriteSps(const Sps& sps);
Bytes WritePps(const Pps& pps);
void WriteSliceHeader(BitWriter& bits, const Sps& sps, const Pps& pps, const SliceHeader& header);

// The slice group of each map unit (8.2.2.1 to 8.2.2.7): in a field, or a frame of a frame-only stream, a
// map unit is one macroblock.
std::vector<int> MbToSliceGroupMap(const Sps& sps, const Pps& pps, int sliceGroupChangeCycle);

// Joins NAL units into a byte stream with four-byte start codes (Annex B).
Bytes AnnexB(const std::vector<Bytes>& units);

} // namespace vorn::test::h264w
