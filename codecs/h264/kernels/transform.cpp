/*
 * Turns coefficients back into samples, and requantises predictions in the transform domain for SP
 * decoding. The DC transforms work in place and yield the DC coefficients that a following 4x4
 * transform takes. The ordinary 4x4 transform adds its residual to the prediction, while the SP
 * luma path transforms the prediction forward, merges the levels and inverts the sum into finished
 * samples. The SP chroma path stops earlier: it clears the prediction and leaves in the blocks
 * coefficients that already contain it. Nothing here keeps state between calls.
 */
#include "codecs/h264/kernels/transform.h"
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/quant_tables.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {
namespace {

// LevelScale2 of the SP requantisation (8.6.1) by QS % 6 and position class.
constexpr int kLevelScale2[6][3] = {
    {13107, 5243, 8066}, {11916, 4660, 7490}, {10082, 4194, 6554},
    {9362, 3647, 5825},  {8192, 3355, 5243},  {7282, 2893, 4559},
};
// A of 8.6.1 by position class.
constexpr int kSpWeight[3] = {16, 25, 20};

constexpr int kDcPosition = 0;

// Splits a QP into the doublings of the step size and the table row: QP 28 gives per = 4 and rem =
// 4.
struct Quantiser {
    int per;
    int rem;
    explicit Quantiser(int qp) : per(qp / 6), rem(qp % 6) {}
    int Scale(int position) const { return dequant_factor(rem, position); }
};

// The forward core transform (8.6.1) of a 4x4 prediction, in raster order.
void ForwardCore(const std::int16_t* pred, int out[16])
{
    // Rows first, then columns, without any shift, so the result is exact; a flat block of 40
    // gives 640 at position 0 and zero elsewhere.
    int rows[16];
    for (int v = 0; v < 4; ++v) {
        const std::int16_t* p = pred + v * kPredStride;
        rows[4 * v + 0] = p[0] + p[1] + p[2] + p[3];
        rows[4 * v + 1] = 2 * p[0] + p[1] - p[2] - 2 * p[3];
        rows[4 * v + 2] = p[0] - p[1] - p[2] + p[3];
        rows[4 * v + 3] = p[0] - 2 * p[1] + 2 * p[2] - p[3];
    }
    for (int u = 0; u < 4; ++u) {
        const int* c = rows + u;
        out[u] = c[0] + c[4] + c[8] + c[12];
        out[4 + u] = 2 * c[0] + c[4] - c[8] - 2 * c[12];
        out[8 + u] = c[0] - c[4] - c[8] + c[12];
        out[12 + u] = c[0] - 2 * c[4] + 2 * c[8] - c[12];
    }
}

// The inverse core transform (8.5.12.2) of one block, before the final rounding.
void InverseCore(const int in[16], int out[16])
{
    // Rows go before columns, as the halving shifts round and the other order could give different
    // values.
    int rows[16];
    for (int v = 0; v < 4; ++v) {
        const int* d = in + 4 * v;
        const int e0 = d[0] + d[2];
        const int e1 = d[0] - d[2];
        const int e2 = (d[1] >> 1) - d[3];
        const int e3 = d[1] + (d[3] >> 1);
        rows[4 * v + 0] = e0 + e3;
        rows[4 * v + 1] = e1 + e2;
        rows[4 * v + 2] = e1 - e2;
        rows[4 * v + 3] = e0 - e3;
    }
    for (int u = 0; u < 4; ++u) {
        const int* g = rows + u;
        const int e0 = g[0] + g[8];
        const int e1 = g[0] - g[8];
        const int e2 = (g[4] >> 1) - g[12];
        const int e3 = g[4] + (g[12] >> 1);
        out[u] = e0 + e3;
        out[4 + u] = e1 + e2;
        out[8 + u] = e1 - e2;
        out[12 + u] = e0 - e3;
    }
}

std::uint8_t Clip1(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The level of a coefficient that parsing scaled with `q`.
int Unscaled(int coefficient, const Quantiser& q, int position)
{
    // Reverses level * factor << per: at QP 28 and position 0, level 3 was stored as 768, and (768
    // >> 4) / 16 = 3.
    return (coefficient >> q.per) / q.Scale(position);
}

// Quantisation with QS: the rounding offset is half a step, the shift `bits` (8.6.1, 8.6.2).
int Requantised(int value, int levelScale, int bits)
{
    // Works on the magnitude and restores the sign afterwards, so rounding is symmetric about
    // zero. Value 640 with scale 8192 and 19 bits gives 10.5, cut to 10.
    return sign_of((std::abs(value) * levelScale + (1 << (bits - 1))) >> bits, value);
}

// The SP level of an AC position (or of any luma position): prediction and residual requantised with QS.
int SpLevel(int predicted, int coefficient, int position, const SpQuantisers& q)
{
    const Quantiser residual(q.qp);
    const Quantiser switching(q.qs);
    const int level = Unscaled(coefficient, residual, position);
    const int levelScale = kLevelScale2[switching.rem][position_class(position)];
    const int bits = 15 + switching.per;
    // When switching, the level is added after the prediction has been quantised, so it never
    // passes through the QS rounding.
    if (q.switching)
        return level + Requantised(predicted, levelScale, bits);
    // Otherwise the level is brought to the scale of the forward transform and added before
    // quantising. Level 3 at QP 28, position 0, becomes (3 * 16 * 16 << 4) >> 6 = 192; with a
    // prediction of 640 the sum is 832, which QS 28 turns into level 13.
    const int cs =
        predicted + (((level * kSpWeight[position_class(position)] * residual.Scale(position)) << residual.per) >> 6);
    return Requantised(cs, levelScale, bits);
}

int Dequantised(int level, const Quantiser& q, int position)
{
    return level * q.Scale(position) * (1 << q.per);
}

// The 4-point Hadamard transform of the luma DC (8.5.10) over v[0], v[step], v[2 step], v[3 step], in the order
// 1 1 1 1 / 1 1 -1 -1 / 1 -1 -1 1 / 1 -1 1 -1.
void Hadamard4(int* v, int step)
{
    // All four inputs are read before the first is overwritten, so the transform runs in place.
    const int sum01 = v[0] + v[step];
    const int diff01 = v[0] - v[step];
    const int sum23 = v[2 * step] + v[3 * step];
    const int diff23 = v[2 * step] - v[3 * step];
    v[0] = sum01 + sum23;
    v[step] = sum01 - sum23;
    v[2 * step] = diff01 - diff23;
    v[3 * step] = diff01 + diff23;
}

void Hadamard2x2(int dc[4])
{
    // Treats dc as a 2x2 block in raster order; applying it twice multiplies the values by four.
    const int c0 = dc[0];
    const int c1 = dc[1];
    const int c2 = dc[2];
    const int c3 = dc[3];
    dc[0] = c0 + c1 + c2 + c3;
    dc[1] = c0 - c1 + c2 - c3;
    dc[2] = c0 + c1 - c2 - c3;
    dc[3] = c0 - c1 - c2 + c3;
}

} // namespace

void inverse_transform_4x4_plain(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                                 std::ptrdiff_t pitch)
{
    int in[16];
    std::copy_n(coeffs, 16, in);
    int out[16];
    InverseCore(in, out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst[y * pitch + x] = Clip1(pred[y * kPredStride + x] + ((out[4 * y + x] + 32) >> 6));
}

void inverse_transform_4x4(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                           std::ptrdiff_t pitch)
{
    chosen_kernels().inverseTransform4x4(coeffs, pred, dst, pitch);
}

// Transforms rows (step 1) and columns (step 4), then scales each value with the factor of
// position 0. A lone level 4 at QP 28 spreads to sixteen 4s, each giving (1024 + 2) >> 2 = 256.
void inverse_transform_luma_dc(int dc[16], int qp)
{
    for (int row = 0; row < 4; ++row)
        Hadamard4(dc + 4 * row, 1);
    for (int column = 0; column < 4; ++column)
        Hadamard4(dc + column, 4);
    const Quantiser q(qp);
    for (int i = 0; i < 16; ++i)
        dc[i] = (Dequantised(dc[i], q, kDcPosition) + 2) >> 2;
}

void inverse_transform_chroma_dc(int dc[4], int qpc)
{
    Hadamard2x2(dc);
    const Quantiser q(qpc);
    // Halves without a rounding term, unlike the luma DC.
    for (int i = 0; i < 4; ++i)
        dc[i] = Dequantised(dc[i], q, kDcPosition) >> 1;
}

void inverse_transform_sp_4x4(const std::int16_t* pred, const std::int16_t coeffs[16], const SpQuantisers& q,
                              std::int16_t* out)
{
    int predicted[16];
    // Reads the whole prediction before anything is written, so out may be the same block as pred.
    ForwardCore(pred, predicted);
    const Quantiser switching(q.qs);
    int requantised[16];
    for (int i = 0; i < 16; ++i)
        requantised[i] = Dequantised(SpLevel(predicted[i], coeffs[i], i, q), switching, i);
    int samples[16];
    InverseCore(requantised, samples);
    // The prediction is already part of the coefficients, so it is not added again; the clipped
    // values are the final samples.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * kPredStride + x] = Clip1((samples[4 * y + x] + 32) >> 6);
}

void store_clipped_4x4(const std::int16_t* result, std::uint8_t* dst, std::ptrdiff_t pitch)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst[y * pitch + x] = Clip1(result[y * kPredStride + x]);
}

void reconstruct_sp_prediction_4x4(const std::int16_t* pred, int qs, std::uint8_t* dst, std::ptrdiff_t pitch)
{
    static constexpr std::int16_t kNoResidual[16] = {};
    std::int16_t mb_resid[4 * kPredStride];
    // With zero levels and QS for both quantisers, what remains is the prediction quantised and
    // rebuilt: a flat 40 at QS 28 becomes 640, level 10, coefficient 2560, and 40 again.
    inverse_transform_sp_4x4(pred, kNoResidual, {qs, qs, false}, mb_resid);
    store_clipped_4x4(mb_resid, dst, pitch);
}

void inverse_transform_sp_chroma(std::int16_t* pred, std::int16_t blocks[4][16], const SpQuantisers& q)
{
    int predicted[4][16];
    for (int b = 0; b < 4; ++b) {
        // Block b lies in row b >> 1 and column b & 1 of the 8x8 prediction.
        std::int16_t* block = pred + 4 * (b >> 1) * kPredStride + 4 * (b & 1);
        ForwardCore(block, predicted[b]);
        // Cleared once its transform is taken, since the blocks will carry the prediction and
        // adding it again would count it twice.
        for (int y = 0; y < 4; ++y)
            std::fill_n(block + y * kPredStride, 4, 0);
    }

    const Quantiser residual(q.qp);
    const Quantiser switching(q.qs);
    int dcPredicted[4] = {predicted[0][0], predicted[1][0], predicted[2][0], predicted[3][0]};
    Hadamard2x2(dcPredicted);
    const int dcScale = kLevelScale2[switching.rem][0];
    // One bit more than for AC positions, to match the additional 2x2 transform of the DC values.
    const int dcBits = 16 + switching.per;
    int dc[4];
    for (int b = 0; b < 4; ++b) {
        // The DC is used as a plain level, whereas the AC coefficients arrive scaled and go
        // through Unscaled in SpLevel.
        const int level = blocks[b][kDcPosition];
        if (q.switching) {
            dc[b] = level + Requantised(dcPredicted[b], dcScale, dcBits);
        } else {
            const int cs =
                dcPredicted[b] + (((level * kSpWeight[0] * residual.Scale(kDcPosition)) << residual.per) >> 5);
            dc[b] = Requantised(cs, dcScale, dcBits);
        }
        dc[b] = Dequantised(dc[b], switching, kDcPosition);
    }
    Hadamard2x2(dc);

    for (int b = 0; b < 4; ++b) {
        // A flat prediction of 40 at QS 28 has a transformed DC of 2560, level 20 and value 5120;
        // the second 2x2 transform spreads it to the four blocks, and halving gives 2560 in each.
        blocks[b][kDcPosition] = static_cast<std::int16_t>(dc[b] >> 1);
        for (int i = 1; i < 16; ++i)
            blocks[b][i] =
                static_cast<std::int16_t>(Dequantised(SpLevel(predicted[b][i], blocks[b][i], i, q), switching, i));
    }
}

} // namespace vorn::h264
