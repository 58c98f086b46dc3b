/*
 * Scales base tables by quality and turns the steps into multipliers for the transforms.
 * JpegScaleQuantTable also reorders from natural to zig-zag order, which both builders expect. The
 * builders fold in the cosine factors, so the encoder multiplies by a reciprocal instead of
 * dividing.
 */
#include "codecs/jpeg/tables/quant_table.h"

#include "codecs/jpeg/core/failure.h"

#include <algorithm>
#include <bit>

namespace vorn::jpeg {
namespace {

constexpr std::int64_t kMaxWord = 32767;

// cos(k pi / 16) in units of 1 / kUnit, with cos(pi / 4) for k = 0.
constexpr std::int64_t kUnit = 30000;
constexpr std::int64_t kCosines[kBlockSide] = {21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};

// How many more times than the DC term each frequency is halved in one pass of the forward transform.
constexpr int kHalvings[kBlockSide] = {0, 2, 1, 2, 0, 2, 1, 2};

std::int64_t DropUnit(std::int64_t value)
{
    return (value + kUnit / 2) / kUnit;
}

std::int64_t TimesCosines(std::int64_t value, int position)
{
    // Position is in natural order, row times 8 plus column. At position 0 the factor is 15000 /
    // 30000, one half.
    return DropUnit(value * DropUnit(kCosines[position / kBlockSide] * kCosines[position % kBlockSide]));
}

} // namespace

QuantTable JpegScaleQuantTable(const QuantTable& natural, int quality)
{
    constexpr int kNeutralQuality = 50;
    constexpr std::int64_t kFinestStep = 2;
    Require(quality >= 1 && quality <= kCoarsestQuality, kBadQualityScale);
    QuantTable scaled;
    // The lower bound keeps small steps from becoming 0, by which JpegBuildEncoderQuant would
    // divide: 16 at quality 1 gives 0 and is raised to 2.
    for (int k = 0; k < kBlockSize; ++k)
        scaled[k] = std::clamp(std::int64_t{natural[kZigzag[k]]} * quality / kNeutralQuality, kFinestStep, kMaxWord);
    return scaled;
}

std::size_t JpegTableSegmentSize(const QuantTable& table)
{
    return sizeof(QuantTable::value_type) * (std::ranges::find(table, 0u) - table.begin());
}

JpegEncoderQuantRecord JpegBuildEncoderQuant(const QuantTable& table)
{
    JpegEncoderQuantRecord record;
    for (int k = 0; k < kBlockSize; ++k) {
        const int position = kZigzag[k];
        const int gainBits = 11 + kHalvings[position / kBlockSide] + kHalvings[position % kBlockSide];
        const std::int64_t step = table[k];
        // Rounded to nearest. At k = 0 with step 16, 2048 is halved to 1024 and gives 64.
        record.zigzagMultipliers[k] = std::min((TimesCosines(1 << gainBits, position) + step / 2) / step, kMaxWord);
    }
    return record;
}

JpegDecoderQuantRecord JpegBuildDecoderQuant(const QuantTable& table)
{
    JpegDecoderQuantRecord record;
    for (int k = 0; k < kBlockSize; ++k) {
        const int stepBits = static_cast<int>(std::bit_width(table[k]));
        // Shifts the step to 15 significant bits, so small steps lose no precision to the cosines.
        // A step of 0 gives 0.
        const std::int64_t normalised = std::int64_t{table[k]} << 15 >> stepBits;
        const std::int64_t mantissa = std::min(TimesCosines(normalised, kZigzag[k]), kMaxWord);
        // Undoes the shift and scales by 8: step 16 at k = 0 has mantissa 8192, and 8192 << 8 is
        // 64 with 15 fractional bits.
        record.multiplier[k] = mantissa << (3 + stepBits);
        record.whole[k] = static_cast<std::int16_t>(record.multiplier[k] >> 15);
        record.fraction[k] = static_cast<std::int16_t>(record.multiplier[k] & kMaxWord);
    }
    return record;
}

} // namespace vorn::jpeg
