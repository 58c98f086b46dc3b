// The state of the macroblock being decoded, shared by its parsing, motion prediction and reconstruction.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

inline constexpr int kMbSize = 16;
inline constexpr int kBlocksPerRow = 4; // 4x4 blocks across a macroblock

// luma4x4BlkIdx (6.4.3) to the raster position 4 * row + column of the block, and back.
inline constexpr std::array<std::uint8_t, 16> kBlockRaster = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// A position next to the macroblock, found by 6.4.12: the macroblock that holds it (null when not available) and
// where it lies inside that one.
struct Neighbour {
    Macroblock* mb = nullptr;
    int address = -1;
    int x = 0; // in samples of the component
    int y = 0;
};

// The residual of one macroblock, as coefficients scaled for the inverse transform, in raster order within each block.
struct MacroblockResidual {
    std::array<std::array<std::int16_t, 16>, 16> luma{};                 // by raster block position
    std::array<std::array<std::array<std::int16_t, 16>, 4>, 2> chroma{}; // [Cb, Cr][block (0,0) (1,0) (0,1) (1,1)]
    std::array<int, 16> luma_dc{};
    std::array<std::array<int, 4>, 2> chroma_dc{};
    std::array<std::array<std::uint8_t, 256>, 1> pcm_luma{};
    std::array<std::array<std::uint8_t, 64>, 2> pcm_chroma{};
};

struct MbDecoder {
    MbDecoder(H264DecoderObject& d, Slice& s, const SliceHeader& h, const PPS& p, StorablePicture& pic)
        : decoder(d), slice(s), header(h), pps(p), picture(pic)
    {}

    H264DecoderObject& decoder;
    Slice& slice;
    const SliceHeader& header;
    const PPS& pps;
    StorablePicture& picture;

    int address = 0;
    int mbX = 0;
    int mbY = 0;
    Macroblock* mb = nullptr;
    Macroblock* mbA = nullptr; // left, above, above right, above left: null when not available
    Macroblock* mbB = nullptr;
    Macroblock* mbC = nullptr;
    Macroblock* mbD = nullptr;
    int addressA = -1;
    int addressB = -1;
    int addressC = -1;
    int addressD = -1;

    int qp = 0; // the slice's running QP
    bool prev_mb_skipped = false;
    int sub_mb_type[4] = {};
    std::array<std::array<int, 4>, 2> ref_idx{}; // per 8x8 quarter and list, as parsed
    bool p8x8_ref0 = false;
    std::uint16_t motion_done = 0; // the 4x4 blocks (raster bits) whose motion is set, for neighbour C
    MacroblockResidual residual;

    // 6.4.12 for a luma (chroma: `chroma` true) position relative to the macroblock's top-left sample.
    Neighbour Locate(int xN, int yN, bool chroma = false) const;
    BlockMotion& Motion(int bx, int by) { return picture.Motion(4 * mbX + bx, 4 * mbY + by); }
};

// The macroblock at `address` of the slice, with its neighbours found.
void start_macroblock(MbDecoder& m, int address);

// Parses one macroblock of a CAVLC slice, or of a P_Skip; refuses what breaks the syntax.
void parse_macroblock_cavlc(MbDecoder& m);
void parse_skip_macroblock(MbDecoder& m);

// The entropy coder's reading of the motion syntax.
struct MotionReader {
    virtual int RefIdx(MbDecoder& m, int list, int x, int y, int maxIndex) = 0;
    virtual int Mvd(MbDecoder& m, int list, int component, int x, int y) = 0;

protected:
    ~MotionReader() = default;
};

// Reference indices and vector differences of an inter macroblock, into the picture's motion (7.3.5.1, 7.3.5.2).
void read_motion_info(MbDecoder& m, MotionReader& reader);

// Motion (8.4.1): P_Skip, direct prediction of the quarters in `quarters` (bits 0..3), and the predicted vector of
// one partition.
void derive_p_skip_motion(MbDecoder& m);
void derive_direct_motion(MbDecoder& m, unsigned quarters);
std::array<int, 2> predict_motion_vector(MbDecoder& m, int list, int refIdx, int x, int y, int width, int height);

// Prediction and residual into the picture; refuses a reference that is not there.
void reconstruct_macroblock(MbDecoder& m);

} // namespace vorn::h264
