/*
 * Completes COD, QCD and RGN objects with defaults and derived values, and converts quantiser
 * steps to and from the form a segment holds. J2KParams_Finalize picks the routine by kind, and
 * SIZ goes to its own routine. The routines depend on each other through the cluster: COD looks at
 * the components that SIZ describes, and QCD takes the number of levels, the reversibility and the
 * kernel from the COD for its tile and component. SIZ therefore has to be finalised first, then
 * COD, then QCD.
 */
#include "codecs/jpeg2000/params/finalize.h"

#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/transform/kernel.h"

#include <cmath>
#include <tuple>

namespace vorn::j2k {
namespace {

constexpr int kDefaultLevels = 5;
constexpr int kDefaultBlockSide = 64;
constexpr int kDefaultGuardBits = 2;
constexpr int kDefaultRoiLevels = 4;
constexpr float kDefaultBaseStep = 1.0F / 256;
constexpr int kMantissaRange = 1 << J2KStepCode::kMantissaBits;
constexpr int kMaxExponent = 31;

// The value that the object has or inherits; without one, it takes the fallback as its own.
int Default(J2KParams& object, const J2KAttributeSpec& name, int fallback, int field = 0)
{
    if (const auto value = J2KParams_GetInt(object, name, 0, field))
        return *value;
    J2KParams_SetInt(object, name, fallback, 0, field);
    return fallback;
}

// Compares reversibility, precision and sub-sampling; signedness plays no part. A component's own
// COD object is consulted where there is one, so a single component with another reversibility is
// enough to make the answer false.
bool HasThreeLikeComponents(const J2KParams& cod)
{
    const auto traits = [&](int c) {
        const J2KParams& siz = cod.cluster->Root();
        const J2KParams* own = J2KParams_AccessRelation(cod, cod.tile, c);
        return std::tuple(J2KParams_GetBool(own ? *own : cod, attr::Srev), J2KParams_GetInt(siz, attr::Ssiz_value, c),
                          J2KParams_GetPair(siz, attr::XYRsiz, c));
    };
    return J2KParams_ComponentCount(cod) == 3 && traits(0) == traits(1) && traits(0) == traits(2);
}

void DeriveExponents(J2KParams& qcd, int levels, int guardBits)
{
    // The colour transform widens a sample by a bit, and rounding needs another one at very low precisions.
    constexpr int kLowPrecision = 5;
    // An object for every component has no index of its own and goes by the precision of component
    // 0.
    int bits = J2KParams_GetInt(qcd.cluster->Root(), attr::Ssiz_value, std::max(qcd.component, 0)).value_or(0);
    bits += J2KParams_ComponentCount(qcd) >= 3;
    bits += bits < kLowPrecision;

    // Each high-pass filter doubles the nominal range.
    const int lowest = bits - guardBits + 2;
    // For 8 bits, fewer than three components and 2 guard bits, the exponents are 8 for LL, 9 for
    // HL and LH, and 10 for HH. A guard bit less raises each exponent by one, so their sum, which
    // sets the number of bit-planes, stays the same.
    J2KParams_SetInt(qcd, attr::Sqcd_R, lowest);
    for (int band = 1; band < BandCount(levels); ++band)
        J2KParams_SetInt(qcd, attr::Sqcd_R, lowest + (band % 3 == 0 ? 2 : 1), band);
    // The mark sets derived exponents apart from given ones.
    J2KParams_MarkHidden(qcd, attr::Sqcd_R);
}

// Steps that let every band add the same error to the picture.
void J2KQcdParams_DeriveSteps(J2KParams& qcd, int levels, int wavelet, bool derived, float base)
{
    const J2KKernel kernel = J2KKernel_Create(wavelet, false);
    int band = 0;
    J2KParams_SetFloat(qcd, attr::Sqcd_S, base / J2KKernel_BasisEnergy(kernel, kSynthesisLow, levels), band++);
    for (int level = levels; level >= 1 && !derived; --level) {
        const float low = J2KKernel_BasisEnergy(kernel, kSynthesisLow, level);
        const float high = J2KKernel_BasisEnergy(kernel, kSynthesisHigh, level);
        const auto mixed = static_cast<float>(std::sqrt(double{low * high}));
        for (const float energy : {mixed, mixed, high})
            J2KParams_SetFloat(qcd, attr::Sqcd_S, base / energy, band++);
    }
    J2KParams_MarkHidden(qcd, attr::Sqcd_S);
}

// Replaces each step by the nearest one that a segment can hold, so that decoders use the very same.
void RoundSteps(J2KParams& qcd, int count)
{
    const bool inherited = !J2KParams_GetFloat(qcd, attr::Sqcd_S, 0, 0, kOwnValues);
    std::vector<float> steps(count);
    // All steps are read before the first is written, because writing gives the object values of
    // its own, which could then hide the inherited ones.
    for (int band = 0; band < count; ++band)
        steps[band] = J2KParams_GetFloat(qcd, attr::Sqcd_S, band, 0, {.hidden = !inherited}).value_or(0);
    for (int band = 0; band < count; ++band)
        J2KParams_SetFloat(qcd, attr::Sqcd_S, J2KQuant_StepFromExpMant(J2KQuant_StepToExpMant(steps[band])), band);
    if (inherited)
        J2KParams_MarkHidden(qcd, attr::Sqcd_S);
}

void FinalizeSteps(J2KParams& qcd, int levels, int wavelet)
{
    // A base step wins over single steps. Without it, and with 5 levels and so 16 bands, 16 given
    // steps are kept. One given step switches to derived mode by default and is kept as the LL
    // step. Any other number below 16, or one step with derived mode turned off, is replaced by
    // steps from the default base.
    const int given = J2KParams_CountRecords(qcd, attr::Sqcd_S, kGivenValues);
    std::optional<float> base = J2KParams_GetFloat(qcd, attr::Sqcd_SS);
    const bool incomplete = !base && given < BandCount(levels);
    const bool derived = Default(qcd, attr::Sqcd_D, incomplete && given == 1);
    if (incomplete && !(derived && given == 1)) {
        base = kDefaultBaseStep;
        J2KParams_SetFloat(qcd, attr::Sqcd_SS, *base);
    }
    if (base)
        J2KQcdParams_DeriveSteps(qcd, levels, wavelet, derived, *base);
    RoundSteps(qcd, derived ? 1 : BandCount(levels));
}

} // namespace

void J2KCodParams_Finalize(J2KParams& cod)
{
    Default(cod, attr::SGcod_Layers, 1);
    Default(cod, attr::Scod_SOP, false);
    Default(cod, attr::Scod_EPH, false);
    Default(cod, attr::SGcod_Porder, kLRCP);
    Default(cod, attr::SPcod_DecompLevels, kDefaultLevels);
    Default(cod, attr::SPcod_ACModes, 0);
    for (const int field : {0, 1}) {
        Default(cod, attr::Scod_ALB, 0, field);
        Default(cod, attr::SPcod_XYBlock, kDefaultBlockSide, field);
    }

    // An object that chooses its own reversibility does not inherit the other kernel.
    const bool choosesItself = J2KParams_GetBool(cod, attr::Srev, 0, kOwnValues).has_value();
    const int wavelet = Default(cod, attr::Srev, false) ? kWavelet53 : kWavelet97;
    if (!J2KParams_GetInt(cod, attr::SPcod_Wavelet, 0, 0, {.inherit = !choosesItself}))
        J2KParams_SetInt(cod, attr::SPcod_Wavelet, wavelet);

    // The default is on only for exactly three like components. With four it has to be asked for,
    // and with fewer than three it is turned off even when asked for.
    if (Default(cod, attr::SGcod_ColorTrans, HasThreeLikeComponents(cod)) && J2KParams_ComponentCount(cod) < 3)
        J2KParams_SetBool(cod, attr::SGcod_ColorTrans, false);

    // Precinct sizes of its own switch the flag on, even over an explicit false; otherwise the
    // sizes would not be written.
    if (J2KParams_GetInt(cod, attr::SPcod_Precincts, 0, 0, kOwnValues))
        J2KParams_SetBool(cod, attr::Scod_Precincts, true);
    Default(cod, attr::Scod_Precincts, false);
}

void J2KQcdParams_Finalize(J2KParams& qcd)
{
    const J2KParams* cod = J2KParams_Find(*qcd.cluster, J2KKind::COD, qcd.tile, qcd.component);
    const auto coding = [&](const J2KAttributeSpec& name) {
        // Without a COD, or with one that lacks the value, this gives 0, which means no levels and
        // an irreversible path.
        return cod ? J2KParams_GetInt(*cod, name).value_or(0) : 0;
    };
    const int levels = coding(attr::SPcod_DecompLevels);
    Require(levels >= 0 && levels <= kMaxLevels);

    const int guardBits = Default(qcd, attr::Sqcd_G, kDefaultGuardBits);
    if (coding(attr::Srev)) {
        Default(qcd, attr::Sqcd_D, false);
        // A partial list of exponents is not completed but derived anew as a whole.
        if (J2KParams_CountRecords(qcd, attr::Sqcd_R, kGivenValues) < BandCount(levels))
            DeriveExponents(qcd, levels, guardBits);
    } else {
        FinalizeSteps(qcd, levels, coding(attr::SPcod_Wavelet));
    }
}

void J2KRgnParams_Finalize(J2KParams& rgn)
{
    Default(rgn, attr::Srgn_V, kDefaultRoiLevels);
}

void J2KParams_Finalize(J2KParams& object)
{
    switch (object.kind) {
    case J2KKind::SIZ:
        return J2KSizParams_Finalize(object);
    case J2KKind::COD:
        return J2KCodParams_Finalize(object);
    case J2KKind::QCD:
        return J2KQcdParams_Finalize(object);
    case J2KKind::RGN:
        return J2KRgnParams_Finalize(object);
    default:
        return;
    }
}

void J2KParams_FinalizeAll(J2KParamCluster& cluster)
{
    // The order of the list matters: a QCD reached before its COD would read 0 levels and be given
    // a single band.
    for (J2KParams* object : J2KParams_List(cluster))
        J2KParams_Finalize(*object);
}

J2KStepCode J2KQuant_StepToExpMant(float step)
{
    // The doubling stops past the largest exponent that the segment can hold: a step of 0, or one too small for
    // any exponent, would double for ever.
    int exponent = 0;
    for (; step < 1 && exponent <= kMaxExponent; ++exponent)
        step *= 2;
    // The result is 2^-31, the smallest step that can be held.
    if (exponent > kMaxExponent)
        return {kMaxExponent, 0};

    // A step of 0.3 is doubled twice to 1.2, and 0.2 * 2048 rounds to 410, so the code is {2,
    // 410}, or about 0.30005.
    const double mantissa = std::floor((step - 1) * kMantissaRange + 0.5);
    if (mantissa < kMantissaRange)
        return {exponent, static_cast<int>(mantissa)};
    // The mantissa has rounded up to a full 2048. A step of 0.9999 becomes 1.9998 with exponent 1,
    // and the next power of two is {0, 0}, exactly 1. With exponent 0 there is nothing larger to
    // go to, so steps of 2 and more are held at {0, 2047}, just under 2.
    return exponent > 0 ? J2KStepCode{exponent - 1, 0} : J2KStepCode{0, kMantissaRange - 1};
}

float J2KQuant_StepFromExpMant(J2KStepCode code)
{
    return std::ldexp(1 + static_cast<float>(code.mantissa) / kMantissaRange, -code.exponent);
}

} // namespace vorn::j2k
