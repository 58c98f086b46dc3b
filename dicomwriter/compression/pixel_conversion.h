// The conversions that bring a frame into the form in which it is stored or compressed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// Packed 4:2:2 video-range YUV to the bytes B, G, R. The source starts with its top row; the destination does so with
// `topDown`, and with its bottom row otherwise.
void YUY2ToRGB24(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t sourceStride,
                 std::size_t destinationStride, bool topDown);
void UYVYToRGB24(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t sourceStride,
                 std::size_t destinationStride, bool topDown);

// Copies a row of three-byte pixels, exchanging the first and last byte of each. The rows may be one and the same.
void SwapRedAndBlue(const std::uint8_t* source, std::uint8_t* destination, int width);

} // namespace vorn
