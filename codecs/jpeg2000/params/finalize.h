// Finalisation turns a partial description into a complete one: it fills in defaults and derives what follows from
// the rest. Only the geometry can be refused.
#pragma once

#include "codecs/jpeg2000/params/store.h"

#include <span>

namespace vorn::j2k {

void J2KSizParams_Finalize(J2KParams& siz);
void J2KCodParams_Finalize(J2KParams& cod);
void J2KQcdParams_Finalize(J2KParams& qcd);
void J2KRgnParams_Finalize(J2KParams& rgn);

void J2KParams_Finalize(J2KParams& object);
void J2KParams_FinalizeAll(J2KParamCluster& cluster);

// The smallest extent of the canvas, along one axis, that gives each component its size at some sub-sampling.
std::optional<Coord> J2KSizParams_FitCanvasExtent(std::span<const Coord> sizes, Coord origin);

// A step as QCD holds it: (1 + mantissa / 2048) / 2^exponent (equation E-3).
struct J2KStepCode {
    static constexpr int kMantissaBits = 11;

    int exponent;
    int mantissa;
};

J2KStepCode J2KQuant_StepToExpMant(float step);
float J2KQuant_StepFromExpMant(J2KStepCode code);

constexpr int BandCount(int levels)
{
    return 3 * levels + 1;
}

} // namespace vorn::j2k
