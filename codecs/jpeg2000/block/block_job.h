// One code-block on its way between its precinct and the block coder, or a reader's client.
#pragma once

#include "codecs/jpeg2000/base/geometry.h"

#include <vector>

namespace vorn::j2k {

enum J2KBand {
    kLL,
    kHL, // high-pass horizontally
    kLH,
    kHH,
};

// The flags of SPcod_ACModes (ISO/IEC 15444-1 table A.19).
enum J2KBlockStyle {
    kBypass = 1,
    kResetContexts = 2,
    kTerminateEachPass = 4,
    kCausal = 8,
    kPredictableTermination = 16,
    kSegmentationSymbols = 32,
};

// With kBypass, the passes from this one on are raw, except for the cleanup passes.
inline constexpr int kFirstRawPass = 10;

// How many of the next `available` passes share a codeword segment with `pass` (tables D.8 and D.9).
constexpr int PassesInSegment(int style, int pass, int available)
{
    if (style & kTerminateEachPass)
        return 1;
    if (!(style & kBypass))
        return available;
    if (pass < kFirstRawPass)
        return std::min(available, kFirstRawPass - pass);
    return std::min(available, (pass - kFirstRawPass) % 3 == 0 ? 2 : 1);
}

struct J2KPass {
    std::uint32_t length = 0; // the bytes that it adds
    std::uint16_t slope = 0;  // logarithmic distortion per byte; 0 where the block is not to be cut

    bool operator==(const J2KPass&) const = default;
};

struct J2KPrecinct;
struct J2KBlockNode;

struct J2KBlockJob {
    J2KRect region;  // in the subband
    J2KRect visible; // its part within the view, from the block's corner
    int style = 0;
    J2KBand band = kLL;
    int bitPlanes = 0;

    int missingPlanes = 0;
    std::vector<J2KPass> passes;
    std::vector<std::uint8_t> bytes;

    J2KPrecinct* precinct = nullptr;
    J2KBlockNode* node = nullptr;
};

} // namespace vorn::j2k
