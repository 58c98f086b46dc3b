/*
 * Checks H.264 intra prediction of 4x4 and 16x16 luma blocks and of chroma against known sample
 * values. A Neighbourhood holds a plane in which only the samples above and to the left of one
 * block are set, by a rule of their position. The tests hand that block to the predictors together
 * with flags that say which neighbours may be used. The predictors write 16-bit samples into a
 * cleared array, 16 to a row, and return whether the mode could be predicted at all.
 */
#include "codecs/h264/kernels/intra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vorn::test {
namespace {

using namespace h264;

// A block at (8, 8) of a small plane, with its neighbours set by rule.
class Neighbourhood {
public:
    static constexpr int kPitch = 40;

    // The samples inside the block stay 0, so a predictor that took one of them for a neighbour
    // would give a visibly wrong value. The rule must return 0 to 255, since the cast wraps
    // anything else.
    Neighbourhood(const std::function<int(int x, int y)>& border) : m_samples(kPitch * kPitch, 0)
    {
        // Ending at 23 carries the border 8 samples past a 16-sample side, and so also over the
        // four samples above and to the right of a 4x4 block.
        for (int y = -1; y < 24; ++y)
            for (int x = -1; x < 24; ++x)
                if (x < 0 || y < 0)
                    m_samples[(y + 8) * kPitch + x + 8] = static_cast<std::uint8_t>(border(x, y));
    }

    // The border lies at negative offsets from this pointer: -kPitch is the sample above, -1 the
    // one to the left, -kPitch - 1 the corner. The pointer is valid as long as the object lives.
    const std::uint8_t* Block() const { return m_samples.data() + 8 * kPitch + 8; }

private:
    std::vector<std::uint8_t> m_samples;
};

// A..H are 10 .. 80, I..L 5, 15, 25, 35 and the corner 0.
const Neighbourhood kLettered([](int x, int y) { return y < 0 ? (x < 0 ? 0 : 10 * (x + 1)) : 10 * y + 5; });

struct Expected {
    int x;
    int y;
    int value;
};

TEST(H264Intra, Predicts4x4BlocksInEveryMode)
{
    struct Case {
        int mode;
        // When false, the plane still holds 50 to 80 in E..H, so a predictor that ignored the flag
        // would give 50 rather than 40 at (3, 0) of the diagonal down left block.
        bool topRight;
        std::vector<Expected> samples;
    };
    // Two of the values traced: DC is (10 + 20 + 30 + 40 + 5 + 15 + 25 + 35 + 4) >> 3 = 23, and
    // the last sample of diagonal down left has only G and H to draw on, (70 + 3 * 80 + 2) >> 2 =
    // 78.
    const Case cases[] = {
        {kIntra4x4Vertical, true, {{0, 0, 10}, {3, 3, 40}}},
        {kIntra4x4Horizontal, true, {{3, 0, 5}, {0, 3, 35}}},
        {kIntra4x4Dc, true, {{0, 0, 23}, {3, 3, 23}}},
        {kIntra4x4DiagonalDownLeft, true, {{0, 0, 20}, {3, 0, 50}, {2, 3, 70}, {3, 3, 78}}},
        {kIntra4x4DiagonalDownLeft, false, {{3, 0, 40}, {1, 1, 38}, {3, 3, 40}}}, // E..H take D
        {kIntra4x4DiagonalDownRight, true, {{0, 0, 4}, {1, 0, 10}, {3, 0, 30}, {0, 1, 6}, {0, 3, 25}}},
        {kIntra4x4VerticalRight, true, {{0, 0, 5}, {1, 0, 15}, {0, 1, 4}, {1, 1, 10}, {0, 2, 6}, {3, 3, 20}}},
        {kIntra4x4HorizontalDown,
         true,
         {{0, 0, 3}, {1, 0, 4}, {2, 0, 10}, {3, 0, 20}, {0, 1, 10}, {1, 1, 6}, {0, 3, 30}}},
        {kIntra4x4VerticalLeft, true, {{0, 0, 15}, {3, 2, 55}, {0, 1, 20}, {3, 3, 60}}},
        {kIntra4x4HorizontalUp, true, {{0, 0, 10}, {1, 0, 15}, {2, 0, 20}, {0, 2, 30}, {1, 2, 33}, {3, 3, 35}}},
    };
    for (const Case& c : cases) {
        std::int16_t pred[4 * 16] = {};
        ASSERT_TRUE(predict_intra_4x4(c.mode, kLettered.Block(), Neighbourhood::kPitch, {true, true, c.topRight, true},
                                      pred, 16));
        for (const Expected& e : c.samples)
            EXPECT_EQ(pred[e.y * 16 + e.x], e.value) << "mode " << c.mode << " at " << e.x << "," << e.y;
    }
}

TEST(H264Intra, RefusesModesWhoseNeighboursAreMissing)
{
    struct Case {
        int mode;
        // The flags stand for left, above, above right and corner, in that order.
        Intra4x4Neighbours available;
        bool predicted;
    };
    const Intra4x4Neighbours noTop{true, false, false, true};
    const Intra4x4Neighbours noLeft{false, true, true, true};
    const Intra4x4Neighbours noCorner{true, true, true, false};
    // A mode is refused when a side it reads is missing. Above right never causes a refusal, since
    // D can stand in for E..H, and DC needs no neighbour. Mode 9 is one past the last mode.
    const Case cases[] = {
        {kIntra4x4Vertical, noTop, false},
        {kIntra4x4Vertical, noLeft, true},
        {kIntra4x4Horizontal, noLeft, false},
        {kIntra4x4Horizontal, noTop, true},
        {kIntra4x4Dc, {}, true},
        {kIntra4x4DiagonalDownLeft, noTop, false},
        {kIntra4x4DiagonalDownLeft, noCorner, true},
        {kIntra4x4DiagonalDownRight, noCorner, false},
        {kIntra4x4VerticalRight, noCorner, false},
        {kIntra4x4HorizontalDown, noLeft, false},
        {kIntra4x4VerticalLeft, noTop, false},
        {kIntra4x4HorizontalUp, noLeft, false},
        {kIntra4x4HorizontalUp, noTop, true},
        {9, {true, true, true, true}, false},
    };
    for (const Case& c : cases) {
        std::int16_t pred[4 * 16] = {};
        EXPECT_EQ(predict_intra_4x4(c.mode, kLettered.Block(), Neighbourhood::kPitch, c.available, pred, 16),
                  c.predicted)
            << c.mode;
    }
    std::int16_t pred[4 * 16] = {};
    // With no neighbours DC falls back to the middle of the 8-bit range.
    ASSERT_TRUE(predict_intra_4x4(kIntra4x4Dc, kLettered.Block(), Neighbourhood::kPitch, {}, pred, 16));
    EXPECT_EQ(pred[0], 128);
    EXPECT_STREQ(intra_4x4_refusal_warning(kIntra4x4Vertical),
                 "warning: Intra_4x4_Vertical prediction mode not allowed at mb %d\n");
    // DC has no warning text because it is never refused.
    EXPECT_EQ(intra_4x4_refusal_warning(kIntra4x4Dc), nullptr);
}

// Borders taken from the plane 100 + 2x + 3y: the plane prediction gives it back.
const Neighbourhood kRamp([](int x, int y) { return 100 + 2 * x + 3 * y; });

TEST(H264Intra, PlanePredictionFollowsARamp)
{
    std::int16_t luma[16 * 16] = {};
    // The slopes come out in 32nds without error: across, (5 * 816 + 32) >> 6 = 64 = 2 * 32, and
    // down, (5 * 1224 + 32) >> 6 = 96 = 3 * 32. That is why the ramp returns exactly and the
    // comparison needs no tolerance.
    ASSERT_TRUE(predict_intra_16x16(PLANE_16, kRamp.Block(), Neighbourhood::kPitch, {true, true, true}, luma, 16));
    std::int16_t chroma[8 * 16] = {};
    ASSERT_TRUE(
        predict_intra_chroma(PLANE_8, kRamp.Block(), Neighbourhood::kPitch, {true, true, true, true}, chroma, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(luma[y * 16 + x], 100 + 2 * x + 3 * y) << x << "," << y;
            if (x < 8 && y < 8) {
                EXPECT_EQ(chroma[y * 16 + x], 100 + 2 * x + 3 * y) << x << "," << y;
            }
        }
    }

    // A steeper ramp runs out of the sample range, and is clipped per sample.
    const Neighbourhood steep([](int x, int y) { return std::clamp(128 + 12 * x - 9 * y, 0, 255); });
    ASSERT_TRUE(predict_intra_16x16(PLANE_16, steep.Block(), Neighbourhood::kPitch, {true, true, true}, luma, 16));
    // The border itself is clamped, so the fitted plane is not the ramp, but it still leaves the
    // range: 257 at the upper right and -2 at the lower left before clipping.
    EXPECT_EQ(luma[15], 255);
    EXPECT_EQ(luma[15 * 16], 0);
}

TEST(H264Intra, Predicts16x16BlocksFromTheSidesThatExist)
{
    const Neighbourhood sides([](int x, int y) { return y < 0 ? (x < 0 ? 7 : 10) : 30; });
    struct Case {
        int mode;
        // The flags stand for left, above and corner. The plane mode needs all three.
        Intra16x16Neighbours available;
        bool predicted;
        int first;
        int last;
    };
    const Case cases[] = {
        {DC_PRED_16, {true, true, true}, true, 20, 20}, // (16 * 10 + 16 * 30 + 16) >> 5
        {DC_PRED_16, {false, true, false}, true, 10, 10},
        {DC_PRED_16, {true, false, false}, true, 30, 30},
        {DC_PRED_16, {}, true, 128, 128},
        {VERT_PRED_16, {true, true, false}, true, 10, 10},
        {HOR_PRED_16, {true, false, false}, true, 30, 30},
        {VERT_PRED_16, {true, false, true}, false, 0, 0},
        {HOR_PRED_16, {false, true, true}, false, 0, 0},
        {PLANE_16, {true, true, false}, false, 0, 0},
        {4, {true, true, true}, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int16_t pred[16 * 16] = {};
        ASSERT_EQ(predict_intra_16x16(c.mode, sides.Block(), Neighbourhood::kPitch, c.available, pred, 16), c.predicted)
            << c.mode;
        // A refusal must leave the cleared array alone at both ends, hence the zeros in the
        // refused cases.
        EXPECT_EQ(pred[0], c.first) << c.mode;
        EXPECT_EQ(pred[255], c.last) << c.mode;
    }
}

TEST(H264Intra, PredictsChromaDcPerQuarter)
{
    // Above: 20 over the left half, 60 over the right; to the left: 40 beside the upper half, 80 beside the lower.
    const Neighbourhood sides([](int x, int y) { return y < 0 ? (x < 4 ? 20 : 60) : (y < 4 ? 40 : 80); });
    struct Case {
        // The left column has two flags, one for its upper and one for its lower half, followed by
        // above and corner.
        IntraChromaNeighbours available;
        int quarters[4]; // upper left, upper right, lower left, lower right
    };
    // With all sides present, the upper left and lower right quarters average both sides, (4 * 20
    // + 4 * 40 + 4) >> 3 = 30 and (4 * 60 + 4 * 80 + 4) >> 3 = 70. The upper right takes the
    // samples above alone and the lower left those beside it alone. A quarter whose preferred side
    // is missing uses the other one.
    const Case cases[] = {
        {{true, true, true, true}, {30, 60, 80, 70}},
        {{true, true, false, false}, {40, 40, 80, 80}},
        {{false, false, true, false}, {20, 60, 20, 60}},
        {{true, false, true, false}, {30, 60, 20, 60}}, // the lower half of the left column is not to be used
        {{}, {128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        std::int16_t pred[8 * 16] = {};
        ASSERT_TRUE(predict_intra_chroma(DC_PRED_8, sides.Block(), Neighbourhood::kPitch, c.available, pred, 16));
        // Reads the last sample of each quarter: q = 3 gives row 7, column 7.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(pred[(q / 2 * 4 + 3) * 16 + q % 2 * 4 + 3], c.quarters[q]) << q;
    }

    std::int16_t pred[8 * 16] = {};
    // Horizontal prediction needs both halves of the left column, so one missing half is enough to
    // refuse it.
    EXPECT_FALSE(
        predict_intra_chroma(HOR_PRED_8, sides.Block(), Neighbourhood::kPitch, {true, false, true, true}, pred, 16));
    EXPECT_FALSE(
        predict_intra_chroma(VERT_PRED_8, sides.Block(), Neighbourhood::kPitch, {true, true, false, true}, pred, 16));
    EXPECT_FALSE(
        predict_intra_chroma(PLANE_8, sides.Block(), Neighbourhood::kPitch, {true, true, true, false}, pred, 16));
    EXPECT_FALSE(predict_intra_chroma(4, sides.Block(), Neighbourhood::kPitch, {true, true, true, true}, pred, 16));
    ASSERT_TRUE(
        predict_intra_chroma(HOR_PRED_8, sides.Block(), Neighbourhood::kPitch, {true, true, false, false}, pred, 16));
    // The left column changes from 40 to 80 between rows 3 and 4, so these two samples show that
    // each row copies its own neighbour.
    EXPECT_EQ(pred[3 * 16 + 7], 40);
    EXPECT_EQ(pred[4 * 16], 80);
}

} // namespace
} // namespace vorn::test
