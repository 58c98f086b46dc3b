#include "codecs/h264/kernels/deblocking.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vorn::test {
namespace {

using namespace h264;

using Line = std::array<std::uint8_t, 8>; // p3 p2 p1 p0 q0 q1 q2 q3

constexpr int kIndex = 40; // alpha 80, beta 13, tC0 5 for bS 2

// Runs an edge filter over 16 copies of a line, across a vertical edge and across a horizontal one, and returns the
// first line; both orientations must agree on every line.
template <class Filter>
Line Filtered(Filter filter, const Line& line, int bS, int lines)
{
    std::uint8_t strength[16];
    std::fill(std::begin(strength), std::end(strength), static_cast<std::uint8_t>(bS));
    std::uint8_t vertical[16][8];
    std::uint8_t horizontal[8][16];
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i)
            vertical[k][i] = horizontal[i][k] = line[i];
    filter(&vertical[0][4], 1, 8, strength, kIndex, kIndex);
    filter(&horizontal[4][0], 16, 1, strength, kIndex, kIndex);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(vertical[k][i], horizontal[i][k]);
            EXPECT_EQ(vertical[k][i], k < lines ? vertical[0][i] : line[i]) << "line " << k;
        }
    Line out;
    std::copy_n(vertical[0], 8, out.begin());
    return out;
}

TEST(H264Deblocking, FiltersLumaLinesByStrength)
{
    const Line step = {60, 60, 60, 60, 70, 70, 70, 70};
    struct Case {
        Line line;
        int bS;
        Line expected;
    };
    const Case cases[] = {
        {step, 0, step},
        {step, 2, {60, 60, 62, 64, 66, 67, 70, 70}},                             // delta 4; p1 and q1 move by 2 and -3
        {step, 4, {60, 61, 63, 64, 66, 68, 69, 70}},                             // the strong filter on both sides
        {{60, 60, 60, 60, 90, 90, 90, 90}, 4, {60, 60, 60, 68, 83, 90, 90, 90}}, // a step too big for it
        {{10, 10, 10, 10, 200, 200, 200, 200}, 4, {10, 10, 10, 10, 200, 200, 200, 200}}, // a real edge: alpha
        {{60, 60, 40, 60, 70, 70, 70, 70}, 4, {60, 60, 40, 60, 70, 70, 70, 70}},         // beta on the p side
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filtered(filter_luma_edge, c.line, c.bS, 16), c.expected) << c.bS;
}

TEST(H264Deblocking, FiltersChromaLinesByStrength)
{
    const Line step = {0, 0, 60, 60, 70, 70, 0, 0};
    EXPECT_EQ(Filtered(filter_chroma_edge, step, 2, 8), (Line{0, 0, 60, 64, 66, 70, 0, 0}));
    EXPECT_EQ(Filtered(filter_chroma_edge, step, 4, 8), (Line{0, 0, 60, 63, 68, 70, 0, 0}));

    // Chroma line k takes the strength of luma line 2k.
    std::uint8_t strength[16] = {3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    std::uint8_t lines[8][4];
    for (auto& line : lines)
        std::copy_n(step.begin() + 2, 4, line);
    filter_chroma_edge(&lines[0][2], 1, 4, strength, kIndex, kIndex);
    EXPECT_EQ(lines[0][1], 64);
    EXPECT_EQ(lines[1][1], 60);
    EXPECT_EQ(lines[7][1], 60);
}

TEST(H264Deblocking, LooksUpItsTables)
{
    EXPECT_EQ(deblock_index(50, 6), 51);
    EXPECT_EQ(deblock_index(3, -12), 0);
    EXPECT_EQ(alpha_of(15), 0); // no filtering below index 16
    EXPECT_EQ(alpha_of(51), 255);
    EXPECT_EQ(beta_of(51), 18);
    EXPECT_EQ(tc0_of(51, 3), 25);
    EXPECT_EQ(tc0_of(kIndex, 2), 5);
    const Line line = {60, 60, 60, 60, 70, 70, 70, 70};
    std::uint8_t strength[16] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    std::uint8_t samples[16][8];
    for (auto& row : samples)
        std::copy(line.begin(), line.end(), row);
    filter_luma_edge(&samples[0][4], 1, 8, strength, 15, 15);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), samples[7]));
}

} // namespace
} // namespace vorn::test
