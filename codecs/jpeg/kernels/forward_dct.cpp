/*
 * Turns runs of 8x8 sample blocks into quantised coefficients, with one rule of arithmetic for
 * each processor level. TransformRun copies a block into the rule's lanes, lets the rule make its
 * two passes in place and hands the result to JpegQuantiseBlock, which also puts it in zigzag
 * order. The rules differ in rounding and in which direction goes first, so the level given to
 * JpegSelectForwardDct can change the coefficients and not just the speed. No state is kept
 * between calls.
 */
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/dct_stages.h"
#include "codecs/jpeg/kernels/plain_lanes.h"
#include "codecs/jpeg/platform/processor.h"

#include <algorithm>
#include <cstring>

namespace vorn::jpeg {
namespace {

struct ScalarRule {
    using Lane = Lane32;

    // Adding half before the shift rounds to the nearest: x = 1 with constant 16384 gives 32768 >>
    // 15 = 1, where SseRule gives 0.
    static Lane Times(Lane x, int constant) { return (x * constant + (1 << 14)) >> 15; }

    static void Transform(Lane (&block)[kBlockSize])
    {
        // Rows go first here and columns first in the other two rules. The stages round, so
        // swapping them could change low bits.
        ApplyStage(block, Along::Rows, ForwardStage<Pass::First, ScalarRule, Lane>);
        ApplyStage(block, Along::Columns, ForwardStage<Pass::Second, ScalarRule, Lane>);
        // Leaves the results even, odd ones going down by one: 7 becomes 6 and -7 becomes -8.
        for (Lane& x : block)
            x.value &= ~1;
    }
};

// This level has only the high half of a product, which is half of what is wanted; so it halves less elsewhere.
struct MmxRule {
    using Lane = Lane16;

    // The product fits 32 bits, as in the instruction. Taken in 64 bits, GCC 12 at -O3 vectorises its high half
    // wrongly.
    static Lane High(Lane x, int constant) { return std::int32_t{x.value} * constant >> 16; }

    template <Pass kPass>
    static void Stage(Lane (&x)[kBlockSide])
    {
        const Folded<Lane> in(x);
        Lane p, pm, r, rm;
        Butterfly<0>((in.d16 - in.d25) >> 2, High(in.d34, kCos4), p, pm);
        Butterfly<0>((in.d07 - in.d34) >> 2, High(in.d25, kCos4), r, rm);

        // High is half a Q15 product, so the term beside it needs one more halving to keep its
        // proportion. The first pass shifts by 2 with a gain of 1, the second by 1 with a gain of
        // 2: the ratio is the same, at twice the size.
        constexpr int kShift = kPass == Pass::First ? 1 : 0;
        constexpr int kGain = 2 >> kShift;
        Butterfly<kShift>(in.e0, in.e1, x[0], x[4]);
        Butterfly<0>((in.f0 - in.f1) >> (1 + kShift), High(in.f1, kCos4) * kGain, x[2], x[6]);
        Butterfly<0>((rm - pm) >> (1 + kShift), High(pm, kCos6) * kGain, x[3], x[5]);
        Butterfly<0>((r - p) >> (1 + kShift), High(p, kCos2) * kGain, x[1], x[7]);
    }

    static void Transform(Lane (&block)[kBlockSize])
    {
        ApplyStage(block, Along::Columns, Stage<Pass::First>);
        ApplyStage(block, Along::Rows, Stage<Pass::Second>);
    }
};

struct SseRule {
    using Lane = Lane16;

    // No half is added, so the shift rounds downwards: x = -1 with constant 16384 gives -1, where
    // ScalarRule gives 0.
    static Lane Times(Lane x, int constant) { return x.Wide() * constant >> 15; }

    static void Transform(Lane (&block)[kBlockSize])
    {
        ApplyStage(block, Along::Columns, ForwardStage<Pass::First, SseRule, Lane>);
        ApplyStage(block, Along::Rows, ForwardStage<Pass::Second, SseRule, Lane>);
    }
};

template <class Lane>
void JpegQuantiseBlock(const Lane (&raw)[kBlockSize], std::int16_t* coefficients, const JpegEncoderQuantRecord& record,
                       bool twelveBit)
{
    const int shift = twelveBit ? kQuantShift12 : kQuantShift8;
    for (int k = 0; k < kBlockSize; ++k) {
        // The multipliers and the output are in zigzag order; kZigzag finds the matching place in
        // the raw block.
        const std::int64_t product = raw[kZigzag[k]].Wide() * record.zigzagMultipliers[k];
        // Half the divisor goes in before the shift, so a quotient of 2.5 becomes 3 and -2.5
        // becomes -2.
        coefficients[k] = static_cast<std::int16_t>((product + (1 << (shift - 1))) >> shift);
    }
}

template <class Rule>
void TransformRun(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit)
{
    for (int i = 0; i < run.count; ++i) {
        typename Rule::Lane block[kBlockSize];
        // The stride counts 16-bit values, not bytes. The block is copied whole before any output
        // is written.
        std::copy_n(run.from + i * run.stride, kBlockSize, block);
        Rule::Transform(block);
        JpegQuantiseBlock(block, run.to + i * run.stride, record, twelveBit);
    }
}

} // namespace

void JpegFdctScalar(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit)
{
    TransformRun<ScalarRule>(run, record, twelveBit);
}

void JpegFdctMmx(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit)
{
    TransformRun<MmxRule>(run, record, twelveBit);
}

void JpegFdctSse(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit)
{
    TransformRun<SseRule>(run, record, twelveBit);
}

ForwardDct JpegSelectForwardDct(int simdLevel)
{
    if (simdLevel == kLevelScalar)
        return JpegFdctScalar;
    // Levels other than scalar and MMX take the table's kernel, which has to match the bits of
    // JpegFdctSse.
    return simdLevel == kLevelMmx ? JpegFdctMmx : FastestKernels().fdctSse;
}

void JpegCopyBytesMmx(void* destination, const void* source, std::uint32_t count)
{
    // The two ranges must not overlap, as memcpy requires.
    std::memcpy(destination, source, count);
}

} // namespace vorn::jpeg
