// How the decoder's colour kernels write one B, G, R pixel in each of the caller's pixel sizes.
#pragma once

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/kernels/matrix_colour.h"

#include <algorithm>

namespace vorn::jpeg {

// Ordered-dither thresholds by pixel row and column, modulo 8.
inline constexpr std::uint8_t JpegDitherMatrix[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {248, 124, 220, 92, 240, 116, 212, 84},
};

// The palette index R R R G G G B B of a pixel, dithered by -16 to 15 levels.
constexpr std::uint8_t PaletteIndex(BgrPixel pixel, int x, int y)
{
    const int offset = (JpegDitherMatrix[y % 8][x % 8] >> 3) - 16;
    const auto dithered = [offset](int value) { return std::clamp(value + offset, 0, 255); };
    return static_cast<std::uint8_t>((dithered(pixel.red) & 0xE0) | ((dithered(pixel.green) >> 3) & 0x1C) |
                                     (dithered(pixel.blue) >> 6));
}

// A 4-bit pixel: one bit for each of R, G and B above the threshold, and a fourth for any of them.
constexpr int Nibble(BgrPixel pixel, int x, int y)
{
    const int threshold = JpegDitherMatrix[y % 8][x % 8];
    const int bits =
        (pixel.red > threshold ? 1 : 0) | (pixel.green > threshold ? 2 : 0) | (pixel.blue > threshold ? 4 : 0);
    return bits != 0 ? bits | 8 : 0;
}

// Writes pixel x of a row whose first pixel lies at `row`; x and y are also the pixel's place in the dither matrix.
// Other pixel sizes write nothing.
inline void JpegPutPixel(int bytesPerPixel, std::uint8_t* row, int x, int y, BgrPixel pixel)
{
    switch (bytesPerPixel) {
    case 1:
        row[x] = PaletteIndex(pixel, x, y);
        break;
    case 2: {
        const int word = (pixel.red >> 3) << 10 | (pixel.green >> 3) << 5 | pixel.blue >> 3;
        row[2 * x] = static_cast<std::uint8_t>(word);
        row[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
        break;
    }
    case 3:
    case 4: {
        std::uint8_t* out = row + bytesPerPixel * x;
        out[0] = pixel.blue, out[1] = pixel.green, out[2] = pixel.red;
        break;
    }
    case kPackedNibbles: {
        std::uint8_t& byte = row[x / 2];
        const int shift = x % 2 ? 4 : 0;
        byte = static_cast<std::uint8_t>((byte & ~(0x0F << shift)) | Nibble(pixel, x, y) << shift);
        break;
    }
    default:
        break;
    }
}

} // namespace vorn::jpeg
