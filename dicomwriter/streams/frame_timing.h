// The Frame Time that DICOM gives the usual rates of video (PS3.5, 8.2.5 to 8.2.7).
#pragma once

#include <optional>

namespace vorn {

struct FrameTiming {
    double frameTime; // in milliseconds
    int cineRate;
};

// The rates of 1000/1001 of these share their nominal values.
inline constexpr FrameTiming k24Frames{41.66, 24};
inline constexpr FrameTiming k25Frames{40.0, 25};
inline constexpr FrameTiming k30Frames{33.33, 30};
inline constexpr FrameTiming k50Frames{20.0, 50};
inline constexpr FrameTiming k60Frames{16.66, 60};

inline constexpr double kHighestH264Rate = 172;

// The timing of an unusual rate, if H.264 allows the rate.
inline std::optional<FrameTiming> ExactTiming(double rate)
{
    if (rate >= 1 && rate <= kHighestH264Rate)
        return FrameTiming{1000 / rate, int(rate)};
    return std::nullopt;
}

} // namespace vorn
