// The walk of the YCbCr kernels of the fixed sampling sets over one MCU.
#pragma once

#include "codecs/jpeg/kernels/matrix_colour.h"
#include "codecs/jpeg/tables/block.h"

#include <cstddef>
#include <cstdint>

namespace vorn::jpeg {

// Writes three-byte B, G, R pixels from one MCU whose luma is kH x kV blocks, followed by one block of Cb and one
// of Cr; each chroma sample covers kH x kV pixels. `convert` (y, cb, cr) gives a pixel.
template <int kH, int kV, class Convert>
void WriteYccMcu(const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset, Convert convert)
{
    const std::int16_t* const chroma = blocks + kH * kV * kBlockSize;
    for (int y = 0; y < kBlockSide * kV; ++y) {
        std::uint8_t* pixel = rows[y] + offset;
        for (int x = 0; x < kBlockSide * kH; ++x) {
            const std::int16_t* block = blocks + (y / kBlockSide * kH + x / kBlockSide) * kBlockSize;
            const int at = y / kV * kBlockSide + x / kH;
            const BgrPixel bgr =
                convert(block[y % kBlockSide * kBlockSide + x % kBlockSide], chroma[at], chroma[at + kBlockSize]);
            *pixel++ = bgr.blue;
            *pixel++ = bgr.green;
            *pixel++ = bgr.red;
        }
    }
}

} // namespace vorn::jpeg
