// The two lifting wavelets of ISO/IEC 15444-1 annex F, and what follows from their coefficients.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace vorn::j2k {

enum J2KWavelet {
    kWavelet97,
    kWavelet53,
};

enum J2KFilter {
    kAnalysisLow,
    kAnalysisHigh,
    kSynthesisLow,
    kSynthesisHigh,
};

// Even steps update the odd (high-pass) samples from their two neighbours, odd steps the even ones.
struct J2KLiftingStep {
    float coefficient;
    int shift = 0; // of the reversible form, whose coefficient is plus or minus 2^-shift
};

struct J2KKernel {
    std::span<const J2KLiftingStep> steps;
    // What brings the outputs of lifting to a gain of 1: the low one at zero frequency, the high one at the highest.
    // Both are 1 for a reversible kernel.
    float lowNormaliser = 1;
    float highNormaliser = 1;
    std::array<std::vector<float>, 4> taps; // by J2KFilter; an odd number, centred
};

// Refuses an unknown wavelet, and a reversible 9/7.
J2KKernel J2KKernel_Create(int wavelet, bool reversible);

// The energy of the one-dimensional basis function of a subband that lies `levels` deep.
float J2KKernel_BasisEnergy(const J2KKernel& kernel, J2KFilter synthesis, int levels);

// By how much a bounded signal can grow in the analysis at depth `levels`: in the two outputs, and in each step.
struct J2KGains {
    float low = 1;
    float high = 0;
    std::vector<float> steps;
};

J2KGains J2KKernel_StepGains(const J2KKernel& kernel, int levels);

} // namespace vorn::j2k
