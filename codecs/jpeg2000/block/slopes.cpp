/*
 * Turns gains per byte into 16-bit logarithmic slopes and back, and judges the runs of passes that
 * end at a given pass. Both the hull and the test against a ratio walk from the last pass to the
 * first, adding up gain and length as they go.
 */
#include "codecs/jpeg2000/block/slopes.h"

#include <cmath>
#include <limits>

namespace vorn::j2k {
namespace {

constexpr double kStepsPerDoubling = 256;
// Puts ratio 1 at 65536 - 8192 = 57344, so that ratio 2 gives 57600 and ratio 1/2 gives 57088.
constexpr double kSlopeOfRatioOne = 65536 - 32 * kStepsPerDoubling;
constexpr double kMinSlope = 2;

// The smallest gain per byte among the runs of passes that end with `last`, or 0.
double WorstRatio(std::span<const double> gains, std::span<const J2KPass> passes, std::size_t last)
{
    double gain = 0;
    double length = 0;
    double worst = std::numeric_limits<double>::infinity();
    for (std::size_t pass = last + 1; pass-- > 0;) {
        gain += gains[pass];
        length += passes[pass].length;
        if (gain <= 0)
            break;
        // A run without bytes has no ratio, but its gain still counts in the longer runs.
        if (length > 0)
            worst = std::min(worst, gain / length);
    }
    return std::isinf(worst) ? 0 : worst;
}

} // namespace

std::uint16_t J2KSlope_ToLog16(double ratio)
{
    const double slope = kStepsPerDoubling * std::log2(ratio) + kSlopeOfRatioOne;
    return static_cast<std::uint16_t>(std::clamp<double>(slope, kMinSlope, kMaxSlope));
}

double J2KSlope_FromLog16(int slope)
{
    return std::exp2((slope - kSlopeOfRatioOne) / kStepsPerDoubling);
}

void J2KSlope_ComputeHull(std::span<const double> gains, std::span<J2KPass> passes)
{
    std::uint16_t steepestLater = 0;
    for (std::size_t pass = passes.size(); pass-- > 0;) {
        const double ratio = WorstRatio(gains, passes, pass);
        const std::uint16_t slope = ratio > 0 ? J2KSlope_ToLog16(ratio) : 0;
        // A pass must be strictly steeper than all later ones: slopes of 57600, 57344 and 57344
        // become 57600, 0 and 57344.
        passes[pass].slope = slope > steepestLater ? slope : 0;
        steepestLater = std::max(steepestLater, slope);
    }
}

bool J2KSlope_Reaches(std::span<const double> gains, std::span<const J2KPass> passes, double ratio)
{
    double surplus = 0;
    for (std::size_t pass = passes.size(); pass-- > 0;) {
        // Works without a quotient, so passes of no length need no special case.
        surplus += gains[pass] - ratio * passes[pass].length;
        if (surplus < 0)
            return false;
    }
    return true;
}

} // namespace vorn::j2k
