// The standard's quantisation tables for 8-bit samples and flat scaling.
#pragma once

#include <array>
#include <cstdint>

namespace vorn::h264 {

inline constexpr int kMaxQp = 51;

// QPc by qPi (table 8-15).
inline constexpr std::array<std::uint8_t, kMaxQp + 1> kChromaQp = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36, 36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};

// The chroma QP of a macroblock QP, with the picture's chroma_qp_index_offset (8.5.8).
inline int chroma_qp(int qp, int chroma_qp_index_offset)
{
    const int index = qp + chroma_qp_index_offset;
    return kChromaQp[index < 0 ? 0 : index > kMaxQp ? kMaxQp : index];
}

// normAdjust4x4 (8.5.9) by QP % 6, for the three position classes.
inline constexpr std::uint8_t kNormAdjust[6][3] = {
    {10, 16, 13}, {11, 18, 14}, {13, 20, 16}, {14, 23, 18}, {16, 25, 20}, {18, 29, 23},
};

// The class of raster position 4v + u: 0 both even, 1 both odd, 2 the others.
inline constexpr int position_class(int position)
{
    const int u = position & 3;
    const int v = position >> 2;
    return (u & 1) == 0 && (v & 1) == 0 ? 0 : (u & 1) && (v & 1) ? 1 : 2;
}

// The factor that scales a level at raster position `position` for QP % 6 = `qpRem`: level * factor << QP / 6 is the
// coefficient that the inverse transform takes.
inline int dequant_factor(int qpRem, int position)
{
    return kNormAdjust[qpRem][position_class(position)];
}

} // namespace vorn::h264
