// The inverse colour transforms, against the formulas of ISO/IEC 15444-1, G.2 and G.3 (whose coefficients are given
// to five places: hence the tolerance of the irreversible one).
#include "codecs/jpeg2000/transform/sample_input.h"

#include <gmock/gmock.h>

#include <cmath>

namespace vorn::j2k {
namespace {

// Three lines of one arena, holding the given samples.
template <typename Sample>
class Lines {
public:
    explicit Lines(const std::array<std::vector<Sample>, 3>& samples)
    {
        for (std::size_t c = 0; c < 3; ++c)
            m_lines[c] = J2KLineBuf_Request(m_arena, samples[c].size());
        J2KLineArena_Reserve(m_arena);
        for (std::size_t c = 0; c < 3; ++c)
            std::ranges::copy(samples[c], m_lines[c].template Samples<Sample>().begin());
    }

    const std::array<J2KLineBuf, 3>& Buffers() const { return m_lines; }
    Sample At(std::size_t component, std::size_t x) const { return m_lines[component].template Samples<Sample>()[x]; }

private:
    J2KLineArena m_arena;
    std::array<J2KLineBuf, 3> m_lines;
};

// Y, Cb (or U) and Cr (or V), chosen so that the floor of G.2 acts on negative sums, and at the ends of 8 bits.
constexpr std::array<std::array<int, 3>, 6> kSamples{{
    {10, -3, -2},
    {0, 0, 0},
    {-128, 255, -255},
    {127, -1, 0},
    {5, 1, 2},
    {-40, -255, 255},
}};

TEST(Jpeg2000Colour, TheReversibleInverseIsExact)
{
    std::array<std::vector<std::int32_t>, 3> samples;
    for (const auto& pixel : kSamples) {
        for (std::size_t c = 0; c < 3; ++c)
            samples[c].push_back(pixel[c]);
    }
    const Lines<std::int32_t> lines(samples);
    J2KTileComp_InvertLine(lines.Buffers(), true);
    for (std::size_t x = 0; x < kSamples.size(); ++x) {
        const auto [y, u, v] = kSamples[x];
        const int green = y - static_cast<int>(std::floor((u + v) / 4.0));
        EXPECT_EQ(lines.At(0, x), v + green) << x;
        EXPECT_EQ(lines.At(1, x), green) << x;
        EXPECT_EQ(lines.At(2, x), u + green) << x;
    }
}

TEST(Jpeg2000Colour, TheIrreversibleInverseKeepsToTheStandardsCoefficients)
{
    std::array<std::vector<float>, 3> samples;
    for (const auto& pixel : kSamples) {
        for (std::size_t c = 0; c < 3; ++c)
            samples[c].push_back(static_cast<float>(pixel[c]) / 2);
    }
    const Lines<float> lines(samples);
    J2KTileComp_InvertLine(lines.Buffers(), false);
    for (std::size_t x = 0; x < kSamples.size(); ++x) {
        const double y = samples[0][x];
        const double cb = samples[1][x];
        const double cr = samples[2][x];
        EXPECT_NEAR(lines.At(0, x), y + 1.402 * cr, 1e-2) << x;
        EXPECT_NEAR(lines.At(1, x), y - 0.34413 * cb - 0.71414 * cr, 1e-2) << x;
        EXPECT_NEAR(lines.At(2, x), y + 1.772 * cb, 1e-2) << x;
    }
}

} // namespace
} // namespace vorn::j2k
