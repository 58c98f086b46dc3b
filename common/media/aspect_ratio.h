// Arithmetic on aspect ratios, and the aspect codes of MPEG-1 and MPEG-2 video.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vorn {

struct Ratio {
    std::int64_t x;
    std::int64_t y;

    bool operator==(const Ratio&) const = default;
};

struct MpegAspectInfo {
    bool square;
    Ratio ratio;
};

// In lowest terms.
Ratio ReduceRatio(Ratio ratio);

// Both grow one side: until the picture has that aspect ratio, and by the aspect ratio of its pixels. A negative
// height stays negative. A ratio with a term of 0, or a result that does not fit, leaves the size as it is.
SIZE ExpandToAspectRatio(SIZE size, Ratio picture);
SIZE ScaleToAspect(SIZE size, Ratio pixel);

// MPEG-2 codes give the picture's aspect ratio and MPEG-1 codes the pixel's; an unknown code gives 1:1.
MpegAspectInfo GetMpegAspectInfo(bool mpeg2, int code);
// The picture's aspect ratio, as a width and a height.
SIZE ApplyMpegAspect(SIZE size, bool mpeg2, int code);

} // namespace vorn
