// Decodes a whole Annex B stream through the library's entry points, the way a caller drives them.
#pragma once

#include "tests/support/files.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    std::vector<std::uint32_t> codingTypes;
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
    std::uint32_t codingType = 0; // of the output descriptor: 1 I, 2 P, 3 B

    // Appends the cropped planes to `out`: the one copy that a caller needs.
    void AppendCropped(Bytes& out) const;
};

// The same, handing each frame to `frame` instead of keeping it.
using FrameSink = std::function<void(const DecodedFrame& frame)>;
DecodedStream DecodeAnnexB(const Bytes& stream, const FrameSink& frame);

// The same on a decoder that the caller made and started; it is ended and stopped, not freed.
DecodedStream DecodeAnnexB(h264::H264DecoderObject* decoder, const Bytes& stream, const FrameSink& frame);

// A caller's loop, one NAL unit at a time, on a decoder made and started: after each unit, every frame that the
// library releases goes to the sink.
class UnitDecoder {
public:
    UnitDecoder(h264::H264DecoderObject* decoder, FrameSink sink);
    ~UnitDecoder();
    UnitDecoder(const UnitDecoder&) = delete;
    UnitDecoder& operator=(const UnitDecoder&) = delete;

    // A unit without its start code; false when the library refused it.
    bool Decode(const Bytes& unit);
    // V264_EndDecoder, the frames that it releases, and V264_StopDecoder.
    void End();
    const DecodedStream& Decoded() const { return m_decoded; }

private:
    struct Output;
    void TakeFrames();

    h264::H264DecoderObject* m_decoder;
    FrameSink m_sink;
    std::unique_ptr<Output> m_output;
    DecodedStream m_decoded;
};

} // namespace vorn::test
