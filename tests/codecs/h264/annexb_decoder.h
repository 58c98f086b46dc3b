// Decodes a whole Annex B stream through the library's entry points, the way a caller drives them.
#pragma once

#include "tests/support/files.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vorn::h264 {
struct H264DecoderObject;
}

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

// A frame as the library wrote it, uncropped, with its crop window; valid during the sink's call.
struct DecodedFrame {
    std::span<const std::uint8_t> planes[3]; // luma, Cb, Cr
    int width = 0;                           // of the luma plane, as written
    int cropLeft = 0;
    int cropTop = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    int poc = 0;

    // Appends the cropped planes to `out`: the one copy that a caller needs.
    void AppendCropped(Bytes& out) const;
};

// The same, handing each frame to `frame` instead of keeping it.
using FrameSink = std::function<void(const DecodedFrame& frame)>;
DecodedStream DecodeAnnexB(const Bytes& stream, const FrameSink& frame);

// The same on a decoder that the caller made and started; it is ended and stopped, not freed.
DecodedStream DecodeAnnexB(h264::H264DecoderObject* decoder, const Bytes& stream, const FrameSink& frame);

} // namespace vorn::test
