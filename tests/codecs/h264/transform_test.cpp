#include "codecs/h264/kernels/quant_tables.h"
#include "codecs/h264/kernels/transform.h"

#include <gtest/gtest.h>

#include <array>

namespace vorn::test {
namespace {

using namespace h264;

using Samples = std::array<std::uint8_t, 16>;

Samples Reconstruct(const std::array<std::int16_t, 16>& coeffs, int prediction)
{
    std::int16_t pred[4 * kPredStride];
    std::fill(std::begin(pred), std::end(pred), static_cast<std::int16_t>(prediction));
    Samples out{};
    inverse_transform_4x4(coeffs.data(), pred, out.data(), 4);
    return out;
}

Samples Filled(int value)
{
    Samples samples;
    samples.fill(static_cast<std::uint8_t>(value));
    return samples;
}

TEST(H264Transform, AddsTheResidualToThePrediction)
{
    struct Case {
        std::array<std::int16_t, 16> coeffs;
        int prediction;
        Samples expected;
    };
    const Case cases[] = {
        {{}, 77, Filled(77)},                        // no residual: the prediction
        {{200}, 50, Filled(50 + ((200 + 32) >> 6))}, // DC alone: a constant
        {{-200}, 50, Filled(50 + ((-200 + 32) >> 6))},
        {{32000}, 255, Filled(255)}, // clipped high
        {{-32000}, 0, Filled(0)},    // and low
        // A first horizontal frequency of 64 makes every row 64, 32, -32, -64 before the rounding shift.
        {{0, 64}, 100, {101, 101, 100, 99, 101, 101, 100, 99, 101, 101, 100, 99, 101, 101, 100, 99}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reconstruct(c.coeffs, c.prediction), c.expected);
}

TEST(H264Transform, ScalesTheDcTransforms)
{
    int luma[16] = {16};
    inverse_transform_luma_dc(luma, 0);
    for (const int dc : luma)
        EXPECT_EQ(dc, 40); // (16 * 10 + 2) >> 2
    // At QP 36 and above nothing is lost to the rounding: 1 * 10 << 6 >> 2.
    int high[16] = {1};
    inverse_transform_luma_dc(high, 36);
    EXPECT_EQ(high[5], 160);

    // A basis function of the Hadamard transform: a level in the second column gives every row 1, 1, -1, -1, which
    // scale to (10 + 2) >> 2 and (-10 + 2) >> 2.
    int column[16] = {0, 1};
    inverse_transform_luma_dc(column, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(column[i], i % 4 < 2 ? 3 : -2) << i;

    int chroma[4] = {4, 0, 0, 0};
    inverse_transform_chroma_dc(chroma, 0);
    EXPECT_EQ(std::vector<int>(chroma, chroma + 4), (std::vector<int>{20, 20, 20, 20}));
    int mixed[4] = {0, 1, 0, 0};
    inverse_transform_chroma_dc(mixed, 6); // scale 10 << 1
    EXPECT_EQ(std::vector<int>(mixed, mixed + 4), (std::vector<int>{10, -10, 10, -10}));
}

// SP blocks of a flat prediction of 100 at QS 28: its DC of 1600 requantises to level 25 ((1600 * 8192 + 2^18) >> 19),
// which is 100 again; a residual DC level of 1 makes 26, which is 104.
TEST(H264Transform, RequantisesSpBlocksWithTheSwitchingQuantiser)
{
    std::int16_t pred[4 * kPredStride];
    std::fill(std::begin(pred), std::end(pred), 100);
    struct Case {
        int level;
        SpQuantisers q;
        int expected;
    };
    const Case cases[] = {
        {0, {28, 28, false}, 100},
        {1, {28, 28, false}, 104},
        {1, {28, 28, true}, 104},
        // The residual was scaled with QP 22: taken back with QS it would be lost, and give 100.
        {1, {22, 28, true}, 104},
        {1, {22, 28, false}, 104}, // 1600 + 32 requantises to 26 too
    };
    for (const Case& c : cases) {
        std::int16_t coeffs[16] = {static_cast<std::int16_t>(c.level * dequant_factor(c.q.qp % 6, 0) << c.q.qp / 6)};
        std::int16_t out[4 * kPredStride] = {};
        inverse_transform_sp_4x4(pred, coeffs, c.q, out);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(out[y * kPredStride + x], c.expected) << c.level << " " << c.q.qp << " " << c.q.switching;
    }
}

// Without residual an SP block is its prediction requantised with QS: a flat one keeps its value at a fine QS and
// moves to the nearest step at a coarse one.
TEST(H264Transform, StoresSpPredictionsWithoutResidualRequantised)
{
    struct Case {
        int prediction;
        int qs;
        int expected;
    };
    const Case cases[] = {{100, 28, 100}, {100, 51, 112}, {3, 0, 3}}; // steps of 56 at QS 51
    for (const Case& c : cases) {
        std::int16_t pred[4 * kPredStride];
        std::fill(std::begin(pred), std::end(pred), static_cast<std::int16_t>(c.prediction));
        Samples out{};
        reconstruct_sp_prediction_4x4(pred, c.qs, out.data(), 4);
        EXPECT_EQ(out, Filled(c.expected)) << c.prediction << " at " << c.qs;
    }
    const std::int16_t results[4 * kPredStride] = {-5, 300, 255, 0};
    Samples out{};
    store_clipped_4x4(results, out.data(), 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 0);
}

TEST(H264Transform, RequantisesSpChromaThroughItsDcTransform)
{
    for (const bool switching : {false, true}) {
        std::int16_t pred[8 * kPredStride];
        std::fill(std::begin(pred), std::end(pred), 100);
        std::int16_t blocks[4][16] = {};
        inverse_transform_sp_chroma(pred, blocks, {28, 28, switching});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(pred[y * kPredStride + x], 0);
        for (auto& block : blocks) {
            // DC level 50 ((6400 * 8192 + 2^19) >> 20), each block's share 6400 after the 2x2 transform.
            EXPECT_EQ(block[0], 6400);
            Samples out{};
            inverse_transform_4x4(block, pred, out.data(), 4);
            EXPECT_EQ(out, Filled(100));
        }
    }
}

TEST(H264Transform, SignOfFollowsItsSecondArgument)
{
    EXPECT_EQ(sign_of(-5, 1), 5);
    EXPECT_EQ(sign_of(5, -1), -5);
    EXPECT_EQ(sign_of(5, 0), -5);
}

} // namespace
} // namespace vorn::test
