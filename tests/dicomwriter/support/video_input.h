// Short clips in each of the writer's input formats, with the pictures that they stand for.
#pragma once

#include "tests/support/image.h"
#include "tests/support/test_filters.h"

namespace vorn::test {

enum class Input {
    Rgb24BottomUp,
    Rgb24TopDown,
    Grey8,
    Grey8TopDown,
    ColourPalette,
    InvertedGreyPalette,
    Grey16,
    Grey16NegativeHeight,
    Yuy2,
    Yuy2NegativeHeight,
    Uyvy,
    MotionJpeg, // without Huffman tables, as cameras send it
    Jpeg,
    GreyJpeg,
    LosslessJpeg,
};

enum class Content {
    Photograph,
    Noise,
};

struct Clip {
    CMediaType type;
    std::vector<Bytes> frames;
    std::vector<Image> pictures;

    std::vector<Sample> Samples() const { return Timed(frames); }
};

// The pictures must have the format's channels and depth; for a palette they are the indices.
Clip ClipOf(Input input, std::vector<Image> pictures);

// Three different frames at 25 a second. The default size has rows that need padding, and an odd height.
Clip MakeClip(Input input, Content content = Content::Photograph, int width = 126, int height = 93);

Image UpsideDown(const Image& image);

} // namespace vorn::test
