// The block coder on the vector kernels against the plain ones, which define its bytes, on random blocks.
#include "codecs/jpeg2000/block/block_coder.h"
#include "tests/support/processor_masks.h"

#include <gmock/gmock.h>

namespace vorn::j2k {
namespace {

constexpr int kRoomAround = 16; // the words that a kernel may read beyond a block's last cell

// xorshift64*: enough for test data, and the same everywhere.
class Random {
public:
    std::uint32_t operator()()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return static_cast<std::uint32_t>(m_state * 2685821657736338717ULL >> 32);
    }

private:
    std::uint64_t m_state = 20251229;
};

struct Block {
    J2KPoint size;
    int planes;
    int style;
    J2KBand band;
    bool reversible;
};

// Samples with magnitudes of up to `planes` bits at the top of the word, and many zeros among them.
std::vector<std::uint32_t> RandomWords(const Block& block, std::ptrdiff_t stride, Random& random)
{
    const int rows = int(J2KUtil_CeilDiv(block.size.y, kStripeHeight)) * kStripeHeight;
    std::vector<std::uint32_t> words(std::size_t(rows * stride + kRoomAround), 0);
    for (Coord y = 0; y < block.size.y; ++y) {
        for (Coord x = 0; x < block.size.x; ++x) {
            const std::uint32_t value = (random() & ((1U << block.planes) - 1)) >> (random() % block.planes);
            words[std::size_t(y * stride + x)] = (random() & 1) << 31 | value << (kMagnitudeBits - block.planes);
        }
    }
    return words;
}

J2KBlockJob Code(const J2KBlockKernels& kernels, const Block& block, const std::vector<std::uint32_t>& words,
                 std::ptrdiff_t stride)
{
    J2KBlockCoder coder{kernels};
    J2KBlockJob job;
    job.region = job.visible = {{}, block.size};
    job.style = block.style;
    job.band = block.band;
    job.bitPlanes = block.planes;
    const J2KBlockCoding coding{.planes = block.planes, .reversible = block.reversible, .weight = 1e-3};
    J2KBlockCoder_EncodeBlock(coder, job, {words.data(), stride}, coding);
    return job;
}

// The probe's answer chooses the table: the plain one below AVX2, with its companions BMI, BMI2 and LZCNT.
const J2KBlockKernels* const kChosen[] = {&kPlainKernels, &kPlainKernels, &kAvx2Kernels};
static_assert(std::size(kChosen) == std::size(test::kProbeMasks));

class Jpeg2000Kernels : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(&KernelsFor(Mask().features), kChosen[GetParam()]);
        if (!test::RunsHere(Mask().features))
            GTEST_SKIP() << "this processor does not run the " << Mask().name << " forms";
    }

    const test::ProbeMask& Mask() const { return test::kProbeMasks[GetParam()]; }
};

INSTANTIATE_TEST_SUITE_P(Probe, Jpeg2000Kernels, testing::Range(0, int(std::size(test::kProbeMasks))),
                         [](const auto& mask) { return test::kProbeMasks[mask.param].name; });

TEST_P(Jpeg2000Kernels, TheChosenFormsCodeEveryBlockAsThePlainOnesDo)
{
    const J2KBlockKernels& chosen = KernelsFor(Mask().features);
    Random random;
    const J2KPoint sizes[] = {{64, 64}, {1, 1}, {3, 5}, {4, 16}, {17, 33}, {32, 8}, {7, 64}};
    int coded = 0;
    for (int round = 0; round < 60; ++round) {
        const Block block{sizes[round % std::size(sizes)], int(1 + random() % 16), int(random() % 64),
                          J2KBand(random() % 4), random() % 2 == 0};
        const std::ptrdiff_t stride = J2KUtil_CeilDiv(block.size.x, kCellWidth) * kCellWidth + kCellWidth;
        const std::vector<std::uint32_t> words = RandomWords(block, stride, random);
        const J2KBlockJob plain = Code(kPlainKernels, block, words, stride);
        const J2KBlockJob vector = Code(chosen, block, words, stride);
        SCOPED_TRACE(testing::Message() << "round " << round << ", style " << block.style);
        coded += !plain.passes.empty();
        EXPECT_EQ(vector.missingPlanes, plain.missingPlanes);
        EXPECT_EQ(vector.passes, plain.passes);
        EXPECT_EQ(vector.bytes, plain.bytes);
    }
    EXPECT_GT(coded, 50);
}

} // namespace
} // namespace vorn::j2k
