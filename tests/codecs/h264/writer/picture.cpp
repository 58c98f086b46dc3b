/*
 * Fills planar 4:2:0 pictures with test samples, either a seeded slope with noise or one constant
 * per plane. Both depend on the seed or values passed in and on nothing else, so a repeated call
 * gives equal samples.
 */
#include "tests/codecs/h264/writer/picture.h"

#include <algorithm>

namespace vorn::test::h264w {

Picture Picture::Pattern(int width, int height, std::uint32_t seed)
{
    Picture picture(width, height);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int plane = 0; plane < 3; ++plane) {
        std::uint8_t* samples = picture.Plane(plane);
        const int w = picture.PlaneWidth(plane);
        for (int y = 0; y < picture.PlaneHeight(plane); ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1103515245u + 12345u;
                // A smooth slope per picture with a little noise: motion shows, and so does a wrong offset.
                const int slope = static_cast<int>((seed * 37 + x * (plane + 2) + y * 3) % 200);
                // The shift keeps the top four bits, 0 to 15, so the largest sum is 16 + 199 + 15
                // = 230 and the cast loses nothing.
                samples[y * w + x] = static_cast<std::uint8_t>(16 + slope + (state >> 28));
            }
    }
    return picture;
}

Picture Picture::Flat(int width, int height, std::uint8_t luma, std::uint8_t cb, std::uint8_t cr)
{
    Picture picture(width, height);
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    std::fill_n(picture.yuv.begin(), lumaSize, luma);
    // A 16x16 picture has 256 luma samples, then 64 of each chroma plane.
    std::fill_n(picture.yuv.begin() + static_cast<std::ptrdiff_t>(lumaSize), lumaSize / 4, cb);
    std::fill_n(picture.yuv.begin() + static_cast<std::ptrdiff_t>(lumaSize + lumaSize / 4), lumaSize / 4, cr);
    return picture;
}

} // namespace vorn::test::h264w
