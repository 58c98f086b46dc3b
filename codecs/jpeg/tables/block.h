// The 8x8 block. Samples are kept row by row; coefficients travel in zig-zag order (T.81, Figure A.6).
#pragma once

#include <cstdint>

namespace vorn::jpeg {

inline constexpr int kBlockSide = 8;
inline constexpr int kBlockSize = 64;
inline constexpr int kLastCoefficient = 63;

// The natural position of each zig-zag index.
inline constexpr std::uint8_t kZigzag[kBlockSize] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The transforms leave the factors cos(u pi / 16) cos(v pi / 16) to the quantiser, so these records hold both.
struct JpegEncoderQuantRecord {
    alignas(16) std::int16_t zigzagMultipliers[kBlockSize];
};

struct JpegDecoderQuantRecord {
    std::int64_t multiplier[kBlockSize]; // in zig-zag order, with 15 fractional bits
    // The same, split for 16-bit lanes.
    alignas(16) std::int16_t whole[kBlockSize];
    alignas(16) std::int16_t fraction[kBlockSize];
};

} // namespace vorn::jpeg
