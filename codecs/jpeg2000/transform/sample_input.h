// The caller's pixels as lines of samples, centred on zero, and the colour transforms (ISO/IEC 15444-1 annex G).
#pragma once

#include "codecs/jpeg2000/base/geometry.h"
#include "codecs/jpeg2000/jpeg2000.h"
#include "codecs/jpeg2000/transform/line_buffer.h"

#include <array>

namespace vorn::j2k {

// The frame stays in the caller's memory, in the layout that J2KImageDesc describes.
struct J2KImageInfo {
    J2KPoint size;
    int components = 0;
    int precision = 0;
    std::ptrdiff_t stride = 0;
    const std::uint8_t* pixels = nullptr;
    const std::uint8_t* overrideRows = nullptr;
    int overrideCount = 0;

    std::int64_t RawBits() const { return size.Area() * components * precision; }
};

// Without its pixels. Refuses an unknown depth, an empty frame and a stride below the row.
J2KImageInfo J2KImageInfo_Describe(const J2KImageDesc& desc);

// Fills the line from `start` on, counted from the picture's top left. Floats span -0.5 to 0.5.
void J2KTileComp_PullSamples(const J2KImageInfo& image, int component, J2KPoint start, const J2KLineBuf& line,
                             bool reversible);

// From R, G, B to luminance and the blue and red differences, and back.
void J2KTileComp_ConvertLine(const std::array<J2KLineBuf, 3>& lines, bool reversible);
void J2KTileComp_InvertLine(const std::array<J2KLineBuf, 3>& lines, bool reversible);

} // namespace vorn::j2k
