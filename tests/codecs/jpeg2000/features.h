// The features that the public entry never selects, set through the frame driver's adjustments, and the streams
// that they give.
#pragma once

#include "codecs/jpeg2000/frame_driver.h"
#include "tests/codecs/jpeg2000/frame.h"

#include <vector>

namespace vorn::j2k {

// What the stream must hold for a feature to be in it: a segment with the marker, and, where `at` is not negative,
// the byte at that place of its payload (kCount: the number of such segments, at least).
struct Sign {
    int marker;
    int at = -1;
    int value = 0;
};

inline constexpr int kCount = -2;

// The payload of COD: Scod, then SGcod (order, two bytes of layers, transform), then SPcod.
enum CodByte {
    kScod,
    kOrder,
    kLayersLow = 3,
    kLevels = 5,
    kBlockWidth,
    kBlockHeight,
    kBlockStyle
};

struct Feature {
    const char* name;
    J2KAdjustments adjustments;
    Sign sign;
};

// The main header's object of that kind, and that of its first component.
J2KParams& Main(J2KCodestream& codestream, J2KKind kind);
J2KParams& First(J2KCodestream& codestream, J2KKind kind);

std::vector<Feature> Features();

// Throws when the encoder fails. `inspect` sees the code stream once it is written.
test::Bytes EncodeAdjusted(const Frame& frame, const J2KAdjustments& adjustments,
                           const std::function<void(J2KCodestream&)>& inspect = {});

} // namespace vorn::j2k
