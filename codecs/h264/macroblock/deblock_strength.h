// The boundary strength of two inter blocks, shared by the filters of frames, fields and MBAFF frames.
#pragma once

#include "codecs/h264/picture/storable_picture.h"

#include <cstdlib>

namespace vorn::h264 {

inline constexpr int kVectorLimit = 4; // quarter samples, in both directions for frame macroblocks
// Vertical vectors of field macroblocks count quarter field samples: 2 of them span 4 quarter frame samples.
inline constexpr int kFieldVerticalLimit = 2;

struct VectorTest {
    int verticalLimit = kVectorLimit;

    bool operator()(const std::array<std::int16_t, 2>& a, const std::array<std::int16_t, 2>& b) const
    {
        return std::abs(a[0] - b[0]) >= kVectorLimit || std::abs(a[1] - b[1]) >= verticalLimit;
    }
};

// bS 1 or 0 of two inter blocks (8.7.2.1): other references, another count of vectors, or vectors apart.
int MotionStrength(const BlockMotion& p, const BlockMotion& q, const VectorTest& differ);

// Filters an MBAFF frame (deblock_mbaff.cpp).
struct H264DecoderObject;
void deblock_mbaff_frame(H264DecoderObject& decoder, StorablePicture& picture);

} // namespace vorn::h264
