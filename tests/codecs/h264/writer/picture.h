// A planar 4:2:0 picture of 8-bit samples, as the decoders write their output.
#pragma once

#include "tests/support/files.h"

#include <cstdint>

namespace vorn::test::h264w {

struct Picture {
    Picture(int width, int height) : width(width), height(height), yuv(static_cast<std::size_t>(width) * height * 3 / 2)
    {}

    std::uint8_t* Plane(int plane) { return yuv.data() + PlaneOffset(plane); }
    const std::uint8_t* Plane(int plane) const { return yuv.data() + PlaneOffset(plane); }
    int PlaneWidth(int plane) const { return plane ? width / 2 : width; }
    int PlaneHeight(int plane) const { return plane ? height / 2 : height; }

    // Each macroblock different from its neighbours and from the same place in other pictures, so that a
    // misplaced or mispredicted block shows.
    static Picture Pattern(int width, int height, std::uint32_t seed);
    static Picture Flat(int width, int height, std::uint8_t luma, std::uint8_t cb, std::uint8_t cr);

    int width;
    int height;
    Bytes yuv;

private:
    std::size_t PlaneOffset(int plane) const
    {
        const std::size_t luma = static_cast<std::size_t>(width) * height;
        return plane == 0 ? 0 : plane == 1 ? luma : luma + luma / 4;
    }
};

} // namespace vorn::test::h264w
