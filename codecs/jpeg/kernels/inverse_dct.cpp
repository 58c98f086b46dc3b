/*
 * Turns runs of quantised coefficients back into samples. TransformRun multiplies each coefficient
 * by its table entry, moves it from zigzag order to its place in the block, runs the inverse stage
 * over columns and then rows, and lets the rule scale and limit the samples. The rules supply the
 * lane width and the rounding, while the order of the passes is the same for them all.
 */
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/dct_stages.h"
#include "codecs/jpeg/kernels/plain_lanes.h"
#include "codecs/jpeg/platform/processor.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

constexpr int kHalfQ15 = 1 << 14;

std::int16_t Saturate(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

template <class Number>
struct ScalarRule {
    using Lane = Number;

    // The sum enters the lane type before the shift, so the lane has to hold the whole product and
    // not just the quotient.
    static Lane Dequantise(std::int64_t product) { return Lane(product + kHalfQ15) >> 15; }
    // Gives twice the Q15 product, as the shifts come to 14 in total. For x = 3 and constant 16384
    // the exact value is 3; x >> 1 drops the low bit, so this gives 2, as MmxRule does, while
    // SseRule gives 3.
    static Lane Times(Lane x, int constant) { return ((x >> 1) * constant + (1 << 12)) >> 13; }

    static std::int16_t Sample(std::int64_t x)
    {
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(x, kInverseMin, kInverseMax) << kInverseShift);
    }
};

using EightBitRule = ScalarRule<Lane32>;

// An edge from black to white in 12 bits takes more than 32 bits of product.
struct TwelveBitRule : ScalarRule<Lane64> {
    static std::int16_t Sample(std::int64_t x) { return Saturate(x >> 1); }
};

// Lane, Dequantise and Times hide the inherited ones, and Sample comes from the base. TransformRun
// names the rule's type, so the choice is made at compile time.
struct MmxRule : EightBitRule {
    using Lane = Lane16;

    // A rounded quotient of 40000 stops at 32767 here; SseRule has no such step.
    static Lane Dequantise(std::int64_t product) { return Saturate(EightBitRule::Dequantise(product).value); }
    // The product fits 32 bits, as in the instruction. Taken in 64 bits, GCC 12 at -O3 vectorises its high half
    // wrongly, as it does in the forward transform.
    static Lane Times(Lane x, int constant) { return 2 * (std::int32_t{(x + x).value} * constant >> 16); }
};

struct SseRule : EightBitRule {
    using Lane = Lane16;

    static Lane Dequantise(std::int64_t product) { return EightBitRule::Dequantise(product).value; }
    static Lane Times(Lane x, int constant) { return (x + x).Wide() * constant >> 15; }
};

template <class Rule>
void TransformRun(const BlockRun& run, const JpegDecoderQuantRecord& record)
{
    using Lane = typename Rule::Lane;
    for (int i = 0; i < run.count; ++i) {
        const std::int16_t* coefficients = run.from + i * run.stride;
        Lane block[kBlockSize];
        // Coefficients and multipliers share the zigzag index k. The loop fills every place of the
        // block, so the lanes need no clearing first.
        for (int k = 0; k < kBlockSize; ++k)
            block[kZigzag[k]] = Rule::Dequantise(coefficients[k] * record.multiplier[k]);
        ApplyStage(block, Along::Columns, InverseStage<Rule, Lane>);
        ApplyStage(block, Along::Rows, InverseStage<Rule, Lane>);
        std::ranges::transform(block, run.to + i * run.stride, Rule::Sample, &Lane::value);
    }
}

} // namespace

void JpegIdctScalar(const BlockRun& run, const JpegDecoderQuantRecord& record)
{
    TransformRun<EightBitRule>(run, record);
}

void JpegIdctMmx(const BlockRun& run, const JpegDecoderQuantRecord& record)
{
    TransformRun<MmxRule>(run, record);
}

void JpegIdctSse(const BlockRun& run, const JpegDecoderQuantRecord& record)
{
    TransformRun<SseRule>(run, record);
}

void JpegIdctScalarZigzag(const BlockRun& run, const JpegDecoderQuantRecord& record)
{
    TransformRun<TwelveBitRule>(run, record);
}

InverseDct JpegSelectInverseDct(int simdLevel, int precision)
{
    // Precision is tested first, so 12-bit data gets the 64-bit lanes at every processor level.
    if (precision == 12)
        return JpegIdctScalarZigzag;
    if (simdLevel == kLevelScalar)
        return JpegIdctScalar;
    return simdLevel == kLevelMmx ? JpegIdctMmx : FastestKernels().idctSse;
}

} // namespace vorn::jpeg
