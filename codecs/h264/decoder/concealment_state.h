// What is known of the damage in the picture under way: the condition of each 8x8 luma block and of each
// macroblock's chroma, the slices as segments, one motion record per 8x8 luma block, and one concealment flag per
// class of syntax element with the value that stands in for a lost one. The decoding loop hides damage itself; these
// records say what it found and what it hid.
#pragma once

#include "codecs/h264/bitstream/syntax_element.h"

#include <array>
#include <memory>
#include <vector>

namespace vorn::h264 {

struct H264DecoderObject;
struct MbDecoder;

enum ErcCondition : int {
    kErcEmpty = 0,
    kErcCorrupted = 1,
    kErcConcealed = 2,
    kErcCorrect = 3,
};

// The macroblocks of one slice, from its first to its last.
struct ErcSegment {
    int startMBPos = 0;
    int endMBPos = 0;
    int fCorrupted = 0;
};

struct ErcVariables {
    int nOfMBs = 0; // the maps' size; 0 until they are made
    int nOfSegments = 0;
    std::vector<int> yCondition; // per 8x8 luma block, row-major with the picture width / 8 blocks a row
    std::vector<int> uCondition; // per macroblock
    std::vector<int> vCondition;
    std::vector<ErcSegment> segments;
    int currSegment = 0;
    std::vector<int> prevFrameYCondition; // yCondition of the previous picture
    int currSegmentCorrupted = 0;
    int nOfCorruptedSegments = 0;
    int concealment = 1; // enabled
};

// How an 8x8 luma block was predicted, for concealment from motion.
enum ErcRegionMode : int {
    kRegionInterCopy = 0, // skipped, or a direct quarter
    kRegionInter16x16 = 1,
    kRegionIntra16x16 = 2,
    kRegionInterSplit = 5, // any other inter quarter, and every inter quarter of a B slice
    kRegionIntra4x4 = 6,
};

struct ErcObject {
    int regionMode = kRegionInterCopy;
    int xMin = 0; // left to the concealment that uses the records
    int yMin = 0;
    std::array<int, 2> mv{};
    int ref = 0;
};

inline constexpr int kEcFlags = 18; // the classes of syntax element

struct ConcealmentState {
    std::unique_ptr<ErcVariables> errorVar;
    std::vector<ErcObject> erc_object_list; // four per macroblock: 4 * address + quarter
    std::array<int, kEcFlags> ec_flag{};
    long long erc_mvperMB = 0; // sum of |x| + |y| of the vectors stored for the picture
};

// Makes the motion records (zeroed) and the condition record, and enables it or not.
void ercInit(H264DecoderObject* pDec, int pic_sizex, int pic_sizey, int flag);
std::unique_ptr<ErcVariables> ercOpen();
// Starts a picture of `nOfMBs` macroblocks: the maps are made (or kept, with this yCondition becoming the
// previous one), cleared, and every segment is the whole picture, corrupted until a slice says otherwise.
void ercReset(ErcVariables* errorVar, int nOfMBs, int numOfSegments, int picSizeX);
void ercSegmentStart(int currMBNum, int segment, ErcVariables* errorVar);
void ercSegmentStop(int currMBNum, int segment, ErcVariables* errorVar);
// Both mark the segment that the last stop closed, with all of its macroblocks.
void ercMarkSegmentLost(int picSizeX, ErcVariables* errorVar);
void ercMarkSegmentOk(int picSizeX, ErcVariables* errorVar);
// Component 0 luma, 1 Cb, 2 Cr, negative all three.
void ercMarkMbConcealed(int currMBNum, int comp, int picSizeX, ErcVariables* errorVar);
void ercSetEnabled(ErcVariables* errorVar, int flag);
void ercFree(H264DecoderObject* pDec, ErcVariables* errorVar);

// Records the four quarters of the macroblock just decoded, in its decoder.
void ercStoreMbMotion(const MbDecoder& m);

void set_ec_flag(H264DecoderObject* pDec, int se);
void reset_ec_flags(H264DecoderObject* pDec);
// 1 with a stand-in for the element when its class is flagged, else 0.
int get_concealed_element(const H264DecoderObject* pDec, SyntaxElement* sym);

} // namespace vorn::h264
