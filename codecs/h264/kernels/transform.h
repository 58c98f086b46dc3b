// The inverse transforms of the residual (H.264, 8.5.10 to 8.5.12) and the requantisation of SP macroblocks (8.6).
//
// Coefficient blocks are 16 int16 values in raster order: the coefficient of horizontal frequency u and vertical
// frequency v sits at 4v + u. They arrive scaled: level * normAdjust(QP % 6, u, v) << QP / 6. Predictions are int16
// samples in rows of kPredStride, as the macroblock's prediction array holds them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

inline constexpr int kPredStride = 16;

// Transforms one block, adds the 4x4 prediction and writes the result, clipped to 0..255, to `dst`.
void inverse_transform_4x4(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                           std::ptrdiff_t pitch);

// The 16 luma DC levels of an Intra 16x16 macroblock, dc[4 * block row + block column], become in place the DC
// coefficients of their blocks at quantiser `qp`.
void inverse_transform_luma_dc(int dc[16], int qp);

// The four chroma DC levels of one component, in block order (0, 0), (1, 0), (0, 1), (1, 1), become in place the DC
// coefficients of those blocks at chroma quantiser `qpc`.
void inverse_transform_chroma_dc(int dc[4], int qpc);

// The quantisers of an SP macroblock. The residual was scaled with `qp` (its chroma form for chroma); `qs` is the
// slice's QS. In switching pictures (sp_for_switch_flag, or SI) the levels add to the prediction quantised with QS.
struct SpQuantisers {
    int qp = 0;
    int qs = 0;
    bool switching = false;
};

// SP luma (8.6.1, 8.6.2): the 4x4 prediction and the scaled residual block give, through QS, the samples of the block,
// 0..255, written to `out` in rows of kPredStride. The prediction is not added again.
void inverse_transform_sp_4x4(const std::int16_t* pred, const std::int16_t coeffs[16], const SpQuantisers& q,
                              std::int16_t* out);

// Writes a 4x4 block of samples, in rows of kPredStride, to the plane at `dst`, each clipped to 0..255.
void store_clipped_4x4(const std::int16_t* result, std::uint8_t* dst, std::ptrdiff_t pitch);

// SP luma of a block without residual: the 4x4 prediction requantised with QS alone, written to the plane at `dst`.
void reconstruct_sp_prediction_4x4(const std::int16_t* pred, int qs, std::uint8_t* dst, std::ptrdiff_t pitch);

// SP chroma of one component: the 8x8 prediction (rows of kPredStride) is set to 0, and the four blocks, in block
// order (0, 0), (1, 0), (0, 1), (1, 1), receive the requantised coefficients that inverse_transform_4x4 then turns into
// samples. On entry the AC coefficients are scaled with the chroma QP and the DC positions hold the unscaled levels.
// The quantisers are the chroma ones (QPc of QP and of QS).
void inverse_transform_sp_chroma(std::int16_t* pred, std::int16_t blocks[4][16], const SpQuantisers& q);

// |a| when b > 0, else -|a|.
inline int sign_of(int a, int b)
{
    const int magnitude = a < 0 ? -a : a;
    return b > 0 ? magnitude : -magnitude;
}

} // namespace vorn::h264
