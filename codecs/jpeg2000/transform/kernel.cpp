/*
 * Turns the lifting coefficients of a wavelet into its four filters, and measures energies and
 * gains on them. J2KKernel_Create runs impulses backwards through the steps to get the synthesis
 * filters and derives the analysis filters from those. J2KKernel_BasisEnergy then works on the
 * finished synthesis taps, while J2KKernel_StepGains goes back to the steps, since it needs the
 * response after each one. Nothing is kept between calls except the constant step tables, which a
 * kernel's span points into.
 */
#include "codecs/jpeg2000/transform/kernel.h"

#include "codecs/jpeg2000/base/error.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn::j2k {
namespace {

using Taps = std::vector<float>;

constexpr J2KLiftingStep kSteps53[] = {{-0.5F, 1}, {0.25F, 2}};
constexpr J2KLiftingStep kSteps97[] = {{-1.586134342F}, {-0.052980118F}, {0.882911086F}, {0.443506867F}};

// From this depth on, a further level only doubles an energy and leaves a gain as it is.
constexpr int kDeepestComputedLevel = 4;

// Undoes the lifting of an impulse at an even (0) or an odd (1) position.
Taps SynthesisResponse(std::span<const J2KLiftingStep> steps, int parity)
{
    const int count = static_cast<int>(steps.size());
    const int centre = 2 * count + parity;
    Taps signal(4 * count + 2);
    signal[centre] = 1;
    // Steps are undone last to first, by subtracting what the analysis added.
    for (int s = count - 1; s >= 0; --s) {
        for (int i = s % 2 == 0 ? 1 : 2; i + 1 < std::ssize(signal); i += 2)
            signal[i] -= steps[s].coefficient * (signal[i - 1] + signal[i + 1]);
    }
    // Only the taps that the impulse can reach are kept: 3 and 5 for the two steps of the 5/3, 7
    // and 9 for the four of the 9/7.
    const int half = count - 1 + parity;
    return {signal.begin() + centre - half, signal.begin() + centre + half + 1};
}

// Negates every other tap, leaving the centre.
Taps Modulated(Taps taps)
{
    // The start depends on where the centre falls: 3 taps negate 0 and 2 around centre 1, 5 taps
    // negate 1 and 3 around centre 2.
    for (std::size_t i = (taps.size() / 2 + 1) % 2; i < taps.size(); i += 2)
        taps[i] = -taps[i];
    return taps;
}

float Sum(const Taps& taps)
{
    return std::accumulate(taps.begin(), taps.end(), 0.0F);
}

// The largest output that inputs within -1 to 1 can produce, reached when each input's sign
// matches its tap.
float AbsoluteSum(const Taps& taps)
{
    return std::accumulate(taps.begin(), taps.end(), 0.0F, [](float sum, float tap) { return sum + std::abs(tap); });
}

void Scale(Taps& taps, float factor)
{
    for (float& tap : taps)
        tap *= factor;
}

// Divides the analysis filter by its gain and gives that to the synthesis filter. Returns the factor.
float Normalise(Taps& analysis, Taps& synthesis, float gain)
{
    Scale(analysis, 1 / gain);
    Scale(synthesis, gain);
    return 1 / gain;
}

Taps UpsampleAndFilter(const Taps& signal, const Taps& filter)
{
    Taps result(2 * (signal.size() - 1) + filter.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        for (std::size_t k = 0; k < filter.size(); ++k)
            result[2 * i + k] += signal[i] * filter[k];
    }
    return result;
}

// One lifting step between two centred responses whose samples lie `spacing` apart.
void LiftResponse(Taps& target, const Taps& source, std::size_t spacing, float coefficient)
{
    // The target must not be longer than this, or the offset below turns negative. Callers lift
    // from a source at least as long as the target.
    Taps lifted(source.size() + 2 * spacing);
    std::ranges::copy(target, lifted.begin() + std::ptrdiff_t(lifted.size() - target.size()) / 2);
    for (std::size_t i = 0; i < source.size(); ++i) {
        lifted[i] += coefficient * source[i];
        lifted[i + 2 * spacing] += coefficient * source[i];
    }
    target = std::move(lifted);
}

} // namespace

J2KKernel J2KKernel_Create(int wavelet, bool reversible)
{
    Require(wavelet == kWavelet53 || (wavelet == kWavelet97 && !reversible));
    J2KKernel kernel;
    if (wavelet == kWavelet53)
        kernel.steps = kSteps53;
    else
        kernel.steps = kSteps97;

    // The names follow the order of J2KFilter, by which the taps are indexed elsewhere.
    auto& [analysisLow, analysisHigh, synthesisLow, synthesisHigh] = kernel.taps;
    synthesisLow = SynthesisResponse(kernel.steps, 0);
    synthesisHigh = SynthesisResponse(kernel.steps, 1);
    // Taken before normalising, which rescales the synthesis taps.
    analysisLow = Modulated(synthesisHigh);
    analysisHigh = Modulated(synthesisLow);
    if (!reversible) {
        kernel.lowNormaliser = Normalise(analysisLow, synthesisLow, Sum(analysisLow));
        // Modulating first makes the sum the gain at the highest frequency: -0.5, 1, -0.5 gives 2,
        // so the normaliser is 0.5.
        kernel.highNormaliser = Normalise(analysisHigh, synthesisHigh, Sum(Modulated(analysisHigh)));
    }
    return kernel;
}

float J2KKernel_BasisEnergy(const J2KKernel& kernel, J2KFilter synthesis, int levels)
{
    if (levels == 0)
        return synthesis == kSynthesisLow ? 1 : 0;
    // Six levels compute four and double the energy twice.
    const int computed = std::min(levels, kDeepestComputedLevel);
    Taps basis = kernel.taps[synthesis];
    for (int level = 1; level < computed; ++level)
        basis = UpsampleAndFilter(basis, kernel.taps[kSynthesisLow]);
    return std::ldexp(std::inner_product(basis.begin(), basis.end(), basis.begin(), 0.0F), levels - computed);
}

J2KGains J2KKernel_StepGains(const J2KKernel& kernel, int levels)
{
    J2KGains gains;
    Taps low{1};
    for (int level = 0; level < std::min(levels, kDeepestComputedLevel); ++level) {
        Taps high = low;
        // Only the deepest computed level's steps remain. For the 5/3 at one level they are 2 and
        // 1.5.
        gains.steps.clear();
        for (std::size_t s = 0; s < kernel.steps.size(); ++s) {
            Taps& target = s % 2 == 0 ? high : low;
            // Neighbours at this level lie 2^level input samples apart.
            LiftResponse(target, s % 2 == 0 ? low : high, std::size_t{1} << level, kernel.steps[s].coefficient);
            gains.steps.push_back(AbsoluteSum(target));
        }
        if (level + 1 == std::min(levels, kDeepestComputedLevel)) {
            Scale(low, kernel.lowNormaliser);
            Scale(high, kernel.highNormaliser);
            gains.low = AbsoluteSum(low);
            gains.high = AbsoluteSum(high);
        }
    }
    return gains;
}

} // namespace vorn::j2k
