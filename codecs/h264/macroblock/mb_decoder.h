// The state of the macroblock being decoded, shared by its parsing, motion prediction and reconstruction.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

inline constexpr int kMbSize = 16;
inline constexpr int kBlocksPerRow = 4; // 4x4 blocks across a macroblock

// luma4x4BlkIdx (6.4.3) to the raster position 4 * row + column of the block, and back.
inline constexpr std::array<std::uint8_t, 16> luma_block_order = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// A position next to the macroblock, found by 6.4.12: the macroblock that holds it (null when not available) and
// where it lies inside that one.
struct NeighbourPosition {
    Macroblock* mb = nullptr;
    int mb_addr = -1;
    int x = 0; // in samples of the component
    int y = 0;
};

// The residual of one macroblock, as coefficients scaled for the inverse transform, in raster order within each block.
// `filled` marks each block that may hold a coefficient, so that only those are cleared for the next macroblock: the
// coded luma blocks, every luma block under Intra 16x16 DC levels, every chroma block under chroma DC levels, and all
// of them for SP; none marked means the macroblock has no residual. Pcm samples are always written whole.
struct MacroblockResidual {
    void reset_coefficients()
    {
        for (int block = 0; block < 16; ++block)
            if (filled & (1u << block))
                luma[block].fill(0);
        for (int block = 0; block < 8; ++block)
            if (filled & (1u << (16 + block)))
                chroma[block / 4][block % 4].fill(0);
        if (filled & kDcFilled) {
            luma_dc.fill(0);
            chroma_dc = {};
        }
        filled = 0;
    }

    static constexpr std::uint32_t kDcFilled = 1u << 24;
    std::uint32_t filled = 0; // luma blocks in raster bits 0..15, chroma in 16..23 (Cb, Cr), the DC levels in bit 24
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
    int mb_x = 0;
    int mb_y = 0;
    Macroblock* mb = nullptr;
    Macroblock* left_mb = nullptr; // left, above, above right, above left: null when not available
    Macroblock* up_mb = nullptr;
    Macroblock* mbC = nullptr;
    Macroblock* mbD = nullptr;
    int mb_addr_a = -1;
    int mb_addr_b = -1;
    int mb_addr_c = -1;
    int mb_addr_d = -1;

    // MBAFF frames code macroblock pairs, both frame or both field macroblocks. A field macroblock's lines are every
    // other line of its pair, written straight into the frame.
    bool mbaff = false;
    bool field = false;                      // the macroblock is a field macroblock of an MBAFF frame
    bool top = true;                         // the top macroblock of its pair, or no pair
    bool pair_field = false;                 // the pair's mb_field_decoding_flag, inferred until it is read
    std::array<int, 4> pair{-1, -1, -1, -1}; // top macroblocks of the pairs left, above, above right, above left
    int pix_y = 0;                           // the macroblock's first luma line in the picture
    int pix_c_y = 0;                         // and its first chroma line
    int lineStep = 1;                        // picture lines between two lines of the macroblock
    int refY = 0; // its macroblock row in the reference pictures, fields for a field macroblock

    int qp = 0; // the slice's running QP
    bool prev_mb_skipped = false;
    int prev_qp_delta = 0; // mb_qp_delta of the previous macroblock of the slice, for the CABAC context
    int sub_mb_type[4] = {};
    std::array<std::array<int, 4>, 2> ref_idx{}; // per 8x8 quarter and list, as parsed
    bool p8x8_ref0 = false;
    std::uint16_t motion_done = 0; // the 4x4 blocks (raster bits) whose motion is set, for neighbour C
    MacroblockResidual mb_coeffs;

    // 6.4.12 for a luma or a chroma position relative to the macroblock's top-left sample.
    NeighbourPosition get_neighbour_luma(int xN, int yN) const;
    NeighbourPosition get_neighbour_chroma(int xN, int yN) const;
    BlockMotion& Motion(int bx, int by) { return picture.Motion(4 * mb_x + bx, 4 * mb_y + by); }
    // The motion of the 4x4 block at a neighbour position. An MBAFF frame keeps a pair's blocks by macroblock: the
    // top macroblock's four rows, then the bottom's.
    BlockMotion& MotionAt(const NeighbourPosition& n)
    {
        const std::array<int, 2> at = get_mb_position(n.mb_addr);
        return picture.Motion(4 * at[0] + n.x / 4, 4 * at[1] + n.y / 4);
    }
    // The reference lists of the macroblock: a field macroblock's hold fields of its parity first (8.4.2.1).
    int RefCount(int list) const { return field ? slice.field_lists.listXsize[list] : slice.lists.listXsize[list]; }
    const StorablePicture* RefPicture(int list, int refIdx) const
    {
        return field ? slice.field_lists.listX[top ? 0 : 1][list][refIdx] : slice.lists.listX[list][refIdx];
    }
    // The structure of the picture that the macroblock is predicted as.
    PictureStructure Structure() const { return field ? (top ? TOP_FIELD : BOTTOM_FIELD) : picture.structure; }
    // Its order count, of its field for a field macroblock.
    int Poc() const { return field ? (top ? picture.top_poc : picture.bottom_poc) : picture.poc; }
    // The column and row of a macroblock's blocks in the picture's motion.
    std::array<int, 2> get_mb_position(int mbAddress) const
    {
        const int width = decoder.geometry.PicWidthInMbs;
        if (!mbaff)
            return {mbAddress % width, mbAddress / width};
        const int pairAddress = mbAddress / 2;
        return {pairAddress % width, 2 * (pairAddress / width) + mbAddress % 2};
    }
};

// The macroblock at `address` of the slice, with its neighbours found.
void start_macroblock(MbDecoder& m, int address);

// No block of the macroblock has motion yet: pictures are reused, and an intra macroblock leaves none behind.
void init_macroblock_motion(MbDecoder& m);

// MBAFF frames (pair_neighbours.cpp): the neighbour pairs of the macroblock at `address` and the field flag inferred
// for its pair; the macroblock's lines and neighbours by the pair's field flag; and 6.4.12.2 for one position.
void start_pair(MbDecoder& m, int address);
void set_field_decoding(MbDecoder& m, bool field);
NeighbourPosition get_neighbour_mbaff(const MbDecoder& m, int xN, int yN, bool chroma);

// The entropy coder's reading of the motion syntax.
struct MotionReader {
    // The partition's top-left 4x4 block is (subblock_x, subblock_y) of the macroblock.
    virtual int RefIdx(MbDecoder& m, int list, int subblock_x, int subblock_y, int maxIndex) = 0;
    virtual int Mvd(MbDecoder& m, int list, int component, int subblock_x, int subblock_y) = 0;

protected:
    ~MotionReader() = default;
};

// The residual blocks, by the block kinds of the standard's residual syntax.
enum ResidualKind : int {
    kLumaDcBlock = 0, // Intra 16x16 DC
    kLumaAcBlock = 1, // Intra 16x16 AC
    kLuma4x4Block = 2,
    kChromaDcBlock = 3,
    kChromaAcBlock = 4,
};

// The reading of every macroblock syntax element, by CAVLC or CABAC. Values are as coded; the parser checks them.
struct MacroblockSyntax : MotionReader {
    virtual int MbType(MbDecoder& m) = 0; // mb_type with the I types after those of the slice type
    virtual int SubMbType(MbDecoder& m) = 0;
    virtual int IntraMode(MbDecoder& m) = 0; // -1 for the predicted mode, else rem_intra4x4_pred_mode
    virtual int ChromaMode(MbDecoder& m) = 0;
    virtual int Cbp(MbDecoder& m) = 0;
    virtual int QpDelta(MbDecoder& m) = 0;
    // Reads a block, placing its levels in `scanned` by scan position from `first`; returns the number of them.
    // `block` is the raster position of a luma block, or the number of a chroma block.
    virtual int ResidualBlock(MbDecoder& m, ResidualKind kind, int component, int block, int first, int maxCoeff,
                              std::array<int, 16>& scanned) = 0;
    virtual void PcmSamples(MbDecoder& m) = 0;

protected:
    ~MacroblockSyntax() = default;
};

// Parses one coded macroblock, or a skipped one; refuses what breaks the syntax.
void parse_macroblock(MbDecoder& m, MacroblockSyntax& syntax);
void parse_skip_macroblock(MbDecoder& m);

// Reference indices and vector differences of an inter macroblock, into the picture's motion (7.3.5.1, 7.3.5.2).
void read_motion_info(MbDecoder& m, MotionReader& reader);

// Motion (8.4.1): P_Skip, direct prediction of the quarters in `quarters` (bits 0..3), and the predicted vector of
// one partition.
void derive_p_skip_motion(MbDecoder& m);
void derive_direct_motion(MbDecoder& m, unsigned quarters);
std::array<int, 2> predict_motion_vector(MbDecoder& m, int list, int refIdx, int x, int y, int width, int height);

// Prediction and residual into the picture; refuses a reference that is not there.
void reconstruct_macroblock(MbDecoder& m);

// Counts the macroblock as decoded.
void finish_macroblock(MbDecoder& m);

// The macroblocks of a slice, from its first on, by the slice's entropy coder (7.3.4).
void decode_slice_data_cavlc(MbDecoder& m);
void decode_slice_data_cabac(MbDecoder& m);

} // namespace vorn::h264
