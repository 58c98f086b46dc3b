// Writes small H.264 streams of the kinds that encoders do not make: every macroblock either pcm samples or an
// unfiltered copy of a reference (a zero vector and no residual), so that the pictures follow from the references
// the stream chooses, in slice groups, slice orders, frame numbers and markings of its own choice.
#pragma once

#include "codecs/h264/slice/slice_header.h"
#include "tests/codecs/h264/writer/bit_writer.h"

#include <vector>

namespace vorn::test {

struct SequenceOptions {
    int profile = 66;
    int widthInMbs = 4;
    int heightInMbs = 3;
    int pocType = 0;
    int numRefFrames = 4;
    bool gapsAllowed = false;
    // For POC type 1.
    bool deltaAlwaysZero = false;
    int offsetForNonRefPic = 0;
    std::vector<int> offsetForRefFrame;
};

struct PictureOptions {
    int sliceGroups = 1;
    int mapType = 0;
    std::vector<int> runLengths;                 // type 0
    std::vector<std::pair<int, int>> rectangles; // type 2: top-left and bottom-right addresses
    bool changeDirection = false;                // types 3 to 5
    int changeRate = 1;
    std::vector<int> groupOfUnit; // type 6
    int numRefIdxActive[2] = {1, 1};
    bool weightedPred = false;
    int weightedBipredIdc = 0;
    bool cabac = false; // only pcm slices are written with it
};

// One macroblock of a P or B slice: the direction (0 list 0, 1 list 1, 2 both) and the index of each list used.
struct CopyMacroblock {
    int dir = 0;
    int refIdx[2] = {0, 0};
};

struct SliceOptions {
    int sliceType = h264::I_SLICE;
    bool idr = false;
    int nalRefIdc = 1;
    int frameNum = 0;
    int idrPicId = 0;
    int pocLsb = 0;
    int deltaPocCnt0 = 0;
    std::vector<int> macroblocks; // the addresses, in the order of the slice group
    std::vector<CopyMacroblock> copies;
    std::array<std::vector<h264::ReorderingCommand>, 2> reordering;
    bool overrideRefs = false;
    int numRefIdxActive[2] = {1, 1};
    bool longTermReference = false; // IDR only
    std::vector<h264::MemoryManagementOperation> mmco;
    std::uint32_t sliceGroupChangeCycle = 0;
    h264::PredWeightTable weights; // when the picture parameter set asks for them
};

class StreamWriter {
public:
    StreamWriter(const SequenceOptions& sequence, const PictureOptions& picture);

    // An I slice of pcm macroblocks, with the samples of `frame` (planar 4:2:0 of the sequence's size), by the picture
    // parameter set's entropy coder.
    void PcmSlice(const SliceOptions& slice, const Bytes& frame);
    // A P or B slice of copying macroblocks.
    void CopySlice(const SliceOptions& slice);
    // A CABAC P slice of P_Skip macroblocks only, with the given cabac_init_idc.
    void SkipSlice(const SliceOptions& slice, int cabacInitIdc);

    const Bytes& Stream() const { return m_stream; }

private:
    void Append(const Bytes& unit);
    void PcmSamples(BitWriter& w, int address, const Bytes& frame) const;
    void Header(BitWriter& w, const SliceOptions& slice, int cabacInitIdc = 0) const;

    SequenceOptions m_sequence;
    PictureOptions m_picture;
    Bytes m_stream;
};

} // namespace vorn::test
