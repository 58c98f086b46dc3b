// A sample plane of a picture: 8-bit samples, with a margin of kPlaneMargin samples on every side that holds copies
// of the edge samples once the picture is finished.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

inline constexpr int kPlaneMargin = 128;

// The row pitch of a plane `width` samples wide.
inline constexpr std::ptrdiff_t plane_pitch(int width)
{
    return width + 2 * kPlaneMargin;
}

// Sample (0, 0) of a plane whose allocation starts at `base`.
inline std::uint8_t* plane_origin(std::uint8_t* base, int width)
{
    return base + kPlaneMargin * plane_pitch(width) + kPlaneMargin;
}

// What motion compensation reads of a reference: sample (x, y) is origin[y * pitch + x], for x in -margin ..
// width + margin - 1 and likewise for y.
struct ReferencePlane {
    const std::uint8_t* origin = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
};

} // namespace vorn::h264
