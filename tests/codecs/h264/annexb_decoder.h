// Decodes a whole Annex B stream through the library's entry points, the way a caller drives them.
#pragma once

#include "tests/support/files.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vorn::test {

struct DecodedStream {
    Bytes yuv; // every frame in output order, cropped, planar 4:2:0
    int frames = 0;
    int refusedUnits = 0; // units that the library refused
    std::vector<int> pocs;
};

// The NAL units of a byte stream, without their start codes.
std::vector<Bytes> SplitAnnexB(const Bytes& stream);

DecodedStream DecodeAnnexB(const Bytes& stream);

// The same, handing each cropped frame to `frame` instead of keeping it.
using FrameSink = std::function<void(std::span<const std::uint8_t> frame, int poc)>;
DecodedStream DecodeAnnexB(const Bytes& stream, const FrameSink& frame);

} // namespace vorn::test
