// The independent decoders that judge the streams, and the pictures to try them on.
#pragma once

#include "tests/codecs/jpeg2000/frame.h"
#include "tests/support/checkers.h"

namespace vorn::j2k {

struct Depth {
    int channels;
    int bits;
};

inline constexpr Depth kDepths[] = {{1, 8}, {1, 12}, {1, 16}, {3, 8}};

test::Image DecodeWithOpenJpeg(const test::Bytes& stream);
test::Image DecodeWithFfmpeg(const test::Bytes& stream, Depth depth);
test::Bytes EncodeWithOpenJpeg(const test::Image& image, const std::string& options);

// The middle of a picture.
test::Image Crop(const test::Image& image, int width, int height);

// A colour photograph whose sides are no multiples of anything.
const test::Image& OddSizedPicture();

} // namespace vorn::j2k
