// The record of one macroblock, as parsing leaves it for reconstruction, the neighbours' contexts and deblocking.
#pragma once

#include <array>
#include <cstdint>

namespace vorn::h264 {

// Internal macroblock types: the partitions of inter types, then the intra types.
enum MacroblockType : int {
    kSkipOrDirect = 0, // P_Skip; B_Skip or B_Direct_16x16
    kInter16x16 = 1,
    kInter16x8 = 2,
    kInter8x16 = 3,
    kInter8x8 = 8,
    kIntra4x4 = 9,
    kIntra16x16 = 10,
    kSI4x4 = 12,
    kIPCM = 14,
};

inline bool IsIntraType(int mb_type)
{
    return mb_type == kIntra4x4 || mb_type == kIntra16x16 || mb_type == kSI4x4 || mb_type == kIPCM;
}

struct Macroblock {
    int qp = 0;
    int qpc = 0;       // chroma QP, for deblocking
    int slice_nr = -1; // -1: no slice has decoded it
    int qp_delta = 0;
    int mb_type = kSkipOrDirect;
    int cbp = 0;
    std::uint32_t coded_block_bits = 0; // bit 4j + i per luma 4x4 block with coefficients
    std::uint32_t coded_flag_bits = 0;  // CABAC coded_block_flag bits
    int intra16x16_pred_mode = 0;
    std::array<int, 4> quarter_mode{};
    std::array<int, 4> quarter_pred_dir{};
    int chroma_pred_mode = 0;
    bool mb_field = false;
    bool skip_flag = false;
    bool ei_flag = true;          // to be concealed
    bool switching_slice = false; // in an SP or SI slice
    bool motion_by_8x8 = false;   // one motion in each 8x8 quarter, for the filter's inner edges
    bool one_motion = false;      // direct prediction moved every block alike: the filter sees one partition
    int filter_idc = 0;
    int filter_alpha_offset = 0;
    int filter_beta_offset = 0;
    std::array<std::array<std::array<std::array<std::int16_t, 2>, 4>, 4>, 2> mvd{}; // [list][row][column][x, y]
    std::array<std::uint8_t, 16 + 8> total_coeff{}; // per 4x4 block: 16 luma in raster order, then 4 Cb and 4 Cr
    std::array<std::int8_t, 16> intra4x4_pred_modes{};
};

} // namespace vorn::h264
