// What a coding pass gains for its bytes (ISO/IEC 15444-1 J.14): the tables of distortion, and the slopes by which
// rate control ranks the passes of all blocks.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"

#include <array>
#include <span>

namespace vorn::j2k {

inline constexpr int kGainFractionBits = 5;

// The fall in a sample's squared error, in 1/65536, when a plane is decoded. Magnitudes count in that plane's weight
// and run from `first` in steps of 1/32; before the plane, a decoder takes them to be `assumed`.
template <std::size_t kEntries>
constexpr std::array<int, kEntries> TabulateGains(double first, double assumed, bool finalPlane)
{
    std::array<int, kEntries> table{};
    for (std::size_t i = 0; i < kEntries; ++i) {
        // A decoder takes the middle of what it knows, and the exact value after the final plane.
        const double magnitude = first + double(i) / (1 << kGainFractionBits);
        const double errorBefore = magnitude - assumed;
        const double errorAfter = finalPlane ? 0 : magnitude - (magnitude < 1 ? 0.5 : 1.5);
        table[i] = static_cast<int>((errorBefore * errorBefore - errorAfter * errorAfter) * 65536);
    }
    return table;
}

inline constexpr auto J2KDistSig = TabulateGains<32>(1, 0, false);
inline constexpr auto J2KDistSigFinal = TabulateGains<32>(1, 0, true);
inline constexpr auto J2KDistRef = TabulateGains<64>(0, 1, false);
inline constexpr auto J2KDistRefFinal = TabulateGains<64>(0, 1, true);

inline constexpr int kMaxSlope = 65535;

// 256 steps to a doubling, from 2 to kMaxSlope.
std::uint16_t J2KSlope_ToLog16(double ratio);
double J2KSlope_FromLog16(int slope);

// Gives a slope to the passes on the convex hull of distortion against length, and 0 to the others.
void J2KSlope_ComputeHull(std::span<const double> gains, std::span<J2KPass> passes);

// Whether every run of passes that ends with the last gains at least `ratio` for each of its bytes.
bool J2KSlope_Reaches(std::span<const double> gains, std::span<const J2KPass> passes, double ratio);

} // namespace vorn::j2k
