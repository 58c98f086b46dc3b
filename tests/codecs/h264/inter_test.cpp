#include "codecs/h264/kernels/inter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <vector>

namespace vorn::test {
namespace {

using namespace h264;

// A picture in a plane with the full margin, its edge samples copied out into it as a finished picture has them.
class Picture {
public:
    Picture(int width, int height, const std::function<int(int x, int y)>& sample)
        : m_width(width), m_height(height), m_plane(plane_pitch(width) * (height + 2 * kPlaneMargin))
    {
        std::vector<std::uint8_t> picture(width * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture[y * width + x] = static_cast<std::uint8_t>(sample(x, y));
        for (int y = -kPlaneMargin; y < height + kPlaneMargin; ++y)
            for (int x = -kPlaneMargin; x < width + kPlaneMargin; ++x)
                Origin()[y * plane_pitch(width) + x] =
                    picture[std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1)];
    }

    ReferencePlane Reference() const { return {Origin(), plane_pitch(m_width), m_width, m_height}; }

    // The standard's reference sample: its coordinates clamped into the picture.
    int At(int x, int y) const
    {
        return Origin()[std::clamp(y, 0, m_height - 1) * plane_pitch(m_width) + std::clamp(x, 0, m_width - 1)];
    }

private:
    std::uint8_t* Origin() const
    {
        return const_cast<std::uint8_t*>(m_plane.data()) + kPlaneMargin * plane_pitch(m_width) + kPlaneMargin;
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_plane;
};

int Clip1(int value)
{
    return std::clamp(value, 0, 255);
}

// The luma sample at quarter position (4 xInt + xFrac, 4 yInt + yFrac), by the letters and equations of 8.4.2.2.1.
int StandardLuma(const Picture& ref, int xInt, int yInt, int xFrac, int yFrac)
{
    auto tap = [](int e, int f, int g, int h, int i, int j) { return e - 5 * f + 20 * g + 20 * h - 5 * i + j; };
    auto row = [&](int x, int y) {
        return tap(ref.At(x - 2, y), ref.At(x - 1, y), ref.At(x, y), ref.At(x + 1, y), ref.At(x + 2, y),
                   ref.At(x + 3, y));
    };
    auto column = [&](int x, int y) {
        return tap(ref.At(x, y - 2), ref.At(x, y - 1), ref.At(x, y), ref.At(x, y + 1), ref.At(x, y + 2),
                   ref.At(x, y + 3));
    };
    const int G = ref.At(xInt, yInt);
    const int H = ref.At(xInt + 1, yInt);
    const int M = ref.At(xInt, yInt + 1);
    const int b = Clip1((row(xInt, yInt) + 16) >> 5);
    const int h = Clip1((column(xInt, yInt) + 16) >> 5);
    const int s = Clip1((row(xInt, yInt + 1) + 16) >> 5);
    const int m = Clip1((column(xInt + 1, yInt) + 16) >> 5);
    const int j1 = tap(row(xInt, yInt - 2), row(xInt, yInt - 1), row(xInt, yInt), row(xInt, yInt + 1),
                       row(xInt, yInt + 2), row(xInt, yInt + 3));
    const int j = Clip1((j1 + 512) >> 10);
    auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
    const int table[4][4] = {
        // xFrac 0, 1, 2, 3 for each yFrac: G a b c / d e f g / h i j k / n p q r
        {G, avg(G, b), b, avg(H, b)},
        {avg(G, h), avg(b, h), avg(b, j), avg(b, m)},
        {h, avg(h, j), j, avg(j, m)},
        {avg(M, h), avg(h, s), avg(j, s), avg(s, m)},
    };
    return table[yFrac][xFrac];
}

int StandardChroma(const Picture& ref, int x, int y)
{
    const int xInt = x >> 3, yInt = y >> 3, xFrac = x & 7, yFrac = y & 7;
    return ((8 - xFrac) * (8 - yFrac) * ref.At(xInt, yInt) + xFrac * (8 - yFrac) * ref.At(xInt + 1, yInt) +
            (8 - xFrac) * yFrac * ref.At(xInt, yInt + 1) + xFrac * yFrac * ref.At(xInt + 1, yInt + 1) + 32) >>
           6;
}

TEST(H264Inter, InterpolatesLumaAsTheStandardDoesAnywhere)
{
    std::mt19937 random(8422);
    const Picture ref(36, 20, [&](int, int) { return static_cast<int>(random() % 256); });
    const int sizes[] = {4, 8, 16};
    for (int trial = 0; trial < 4000; ++trial) {
        const int width = sizes[random() % 3];
        const int height = sizes[random() % 3];
        // Most blocks lie near the picture, some far out beyond the margin.
        const int reach = trial % 4 == 0 ? 4 * 2000 : 4 * 60;
        const int x = static_cast<int>(random() % (2 * reach)) - reach;
        const int y = static_cast<int>(random() % (2 * reach)) - reach;
        std::int16_t out[16 * 16];
        interpolate_luma(ref.Reference(), x, y, width, height, out, 16);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(out[r * 16 + c], StandardLuma(ref, (x >> 2) + c, (y >> 2) + r, x & 3, y & 3))
                    << "at " << x << "," << y << " sample " << c << "," << r;
    }
}

TEST(H264Inter, InterpolatesChromaAsTheStandardDoesAnywhere)
{
    std::mt19937 random(8422);
    const Picture ref(18, 10, [&](int, int) { return static_cast<int>(random() % 256); });
    const int sizes[] = {2, 4, 8};
    for (int trial = 0; trial < 4000; ++trial) {
        const int width = sizes[random() % 3];
        const int height = sizes[random() % 3];
        const int reach = trial % 4 == 0 ? 8 * 2000 : 8 * 40;
        const int x = static_cast<int>(random() % (2 * reach)) - reach;
        const int y = static_cast<int>(random() % (2 * reach)) - reach;
        std::int16_t out[8 * 8];
        interpolate_chroma(ref.Reference(), x, y, width, height, out, 8);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(out[r * 8 + c], StandardChroma(ref, x + 8 * c, y + 8 * r)) << "at " << x << "," << y;
    }
}

TEST(H264Inter, InterpolatesLargerBlocksInPieces)
{
    std::mt19937 random(21);
    const Picture ref(40, 40, [&](int, int) { return static_cast<int>(random() % 256); });
    std::int16_t whole[32 * 32];
    interpolate_luma(ref.Reference(), 4 * 3 + 1, 4 * 5 + 2, 32, 24, whole, 32);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c)
            ASSERT_EQ(whole[r * 32 + c], StandardLuma(ref, 3 + c, 5 + r, 1, 2));
    // Vectors at the ends of the int range read the corner samples.
    interpolate_luma(ref.Reference(), INT_MIN, INT_MAX, 4, 4, whole, 4);
    EXPECT_EQ(whole[15], ref.At(0, 39));
    interpolate_chroma(ref.Reference(), 8 * 3 + 5, 8 * 2 + 3, 24, 18, whole, 32);
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 24; ++c)
            ASSERT_EQ(whole[r * 32 + c], StandardChroma(ref, 8 * (3 + c) + 5, 8 * (2 + r) + 3));
}

TEST(H264Inter, HalfSamplesClipAtAStep)
{
    const Picture step(32, 16, [](int x, int) { return x >= 8 ? 255 : 0; });
    std::int16_t out[4 * 4];
    // Half positions right of columns 6, 7 and 8: -32, 128 and 287 before clipping.
    interpolate_luma(step.Reference(), 4 * 6 + 2, 4 * 4, 4, 1, out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 255);

    // The centre positions around a lone bright sample use the unclipped sums: (400 * 255 + 512) >> 10.
    const Picture dot(32, 16, [](int x, int y) { return x == 8 && y == 8 ? 255 : 0; });
    interpolate_luma(dot.Reference(), 4 * 7 + 2, 4 * 7 + 2, 2, 2, out, 4);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[5], 100);

    // A vector of -1 quarter sample reads from the column to the left, three quarters on: (b + H + 1) >> 1 with the
    // half sample b = 60 between 56 and 64.
    const Picture ramp(32, 16, [](int x, int) { return 8 * x; });
    interpolate_luma(ramp.Reference(), 4 * 8 - 1, 0, 4, 1, out, 4);
    EXPECT_EQ(out[0], 62);
}

TEST(H264Inter, AveragesAndWeightsPredictions)
{
    std::int16_t a[4] = {0, 100, 255, 7};
    const std::int16_t b[4] = {1, 103, 255, 0};
    std::int16_t averaged[4];
    std::copy_n(a, 4, averaged);
    average_predictions(averaged, 4, b, 4, 4, 1);
    EXPECT_EQ(std::vector<int>(averaged, averaged + 4), (std::vector<int>{1, 102, 255, 4}));

    // Implicit weights of 32 and 32 are the plain average.
    std::int16_t weighted[4];
    std::copy_n(a, 4, weighted);
    weight_bi_prediction(weighted, 4, b, 4, 4, 1, {5, 32, 0}, {5, 32, 0});
    EXPECT_EQ(std::vector<int>(weighted, weighted + 4), std::vector<int>(averaged, averaged + 4));

    struct Case {
        PredictionWeight w;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{5, 32, 0}, {0, 100, 255, 7}},   // the default weight of denominator 5
        {{0, 1, 10}, {10, 110, 255, 17}}, // logWD 0: no rounding term
        {{6, 96, -20}, {0, 130, 255, 0}}, // ((96 p + 32) >> 6) - 20, clipped
        {{1, 1, 0}, {0, 50, 128, 4}},     // (p + 1) >> 1
    };
    for (const Case& c : cases) {
        std::copy_n(a, 4, weighted);
        weight_prediction(weighted, 4, 4, 1, c.w);
        EXPECT_EQ(std::vector<int>(weighted, weighted + 4), c.expected) << c.w.logWD << " " << c.w.weight;
    }
    std::copy_n(a, 4, weighted);
    weight_bi_prediction(weighted, 4, b, 4, 4, 1, {4, 8, 3}, {4, 24, -6}); // (8a + 24b + 16) >> 5, offset -1
    EXPECT_EQ(std::vector<int>(weighted, weighted + 4), (std::vector<int>{0, 101, 254, 1}));
}

TEST(H264Inter, DerivesImplicitWeightsFromDistances)
{
    struct Case {
        int current;
        int poc0;
        int poc1;
        bool longTerm;
        ImplicitWeights expected;
    };
    const Case cases[] = {
        {2, 0, 4, false, {32, 32}},                               // halfway
        {1, 0, 4, false, {48, 16}},                               // a quarter of the way: DistScaleFactor 64
        {3, 0, 4, false, {16, 48}},   {2, 4, 4, false, {32, 32}}, // both references at one POC
        {1, 0, 4, true, {32, 32}},                                // a long-term reference
        {10, 0, 1, false, {32, 32}},                              // far beyond: w1 255 is out of range
        {-2, 0, 4, false, {96, -32}},                             // before both: DistScaleFactor -128
    };
    for (const Case& c : cases) {
        const ImplicitWeights w = implicit_weights(c.current, c.poc0, c.poc1, c.longTerm);
        EXPECT_EQ(w.w0, c.expected.w0) << c.current << " " << c.poc0 << " " << c.poc1;
        EXPECT_EQ(w.w1, c.expected.w1) << c.current << " " << c.poc0 << " " << c.poc1;
    }
    EXPECT_EQ(dist_scale_factor(1, 2), 128);
    EXPECT_EQ(dist_scale_factor(300, 1), 1023); // tb clipped to 127, then the factor
    EXPECT_EQ(dist_scale_factor(5, 0), 256);
}

} // namespace
} // namespace vorn::test
