/*
 * Cuts a byte stream at its start codes, feeds the units to the decoder one by one and hands on
 * frames as soon as the decoder releases them. The DecodeAnnexB overloads build on each other: one
 * collects frames through a sink, one makes and starts a decoder, and the last runs the loop that
 * both end in. A refused unit is counted and decoding goes on, while a frame that cannot be
 * written throws. All frames of a UnitDecoder share one set of planes, so a sink must copy what it
 * wants to keep.
 */
#include "tests/codecs/h264/annexb_decoder.h"

#include "codecs/h264/decoder.h"

#include <stdexcept>

namespace vorn::test {

using namespace h264;

// The caller's side of the output: the descriptor and its planes stay valid from one call to the next, as the
// library may keep the descriptor.
struct UnitDecoder::Output {
    H264OutputDescriptor descriptor;
    Bytes luma;
    Bytes cb;
    Bytes cr;
};

UnitDecoder::UnitDecoder(H264DecoderObject* decoder, FrameSink sink)
    : m_decoder(decoder), m_sink(std::move(sink)), m_output(std::make_unique<Output>())
{}

// Defined here because the unique_ptr needs the complete Output to delete it, and the header only
// declares that type.
UnitDecoder::~UnitDecoder() = default;

bool UnitDecoder::Decode(const Bytes& unit)
{
    // Two start codes in a row make an empty unit. It counts as accepted and never reaches the
    // library.
    if (unit.empty())
        return true;
    NaluPtr nalu(AllocNALU(static_cast<int>(unit.size())));
    FillNALU(*nalu, unit.data(), static_cast<int>(unit.size()));
    NALUtoRBSP(*nalu);
    int result = kOk;
    // A slice takes two steps, and its data is processed only if start_slice accepted the header.
    // Other units go through a single call.
    if (nalu->nal_unit_type == NALU_TYPE_SLICE || nalu->nal_unit_type == NALU_TYPE_IDR) {
        result = start_slice(m_decoder, *nalu, nullptr, nullptr);
        if (result == kOk)
            result = V264_ProcessNaluSlice(m_decoder);
    } else {
        result = V264_ProcessNalu(m_decoder, *nalu);
    }
    if (result != kOk)
        ++m_decoded.refusedUnits;
    // Frames are collected even after a refused unit, so the result of the call says nothing about
    // whether the sink ran.
    TakeFrames();
    return result == kOk;
}

void UnitDecoder::End()
{
    // Ending the decoder releases the frames it still holds, so they must be taken before it is
    // stopped.
    V264_EndDecoder(m_decoder);
    TakeFrames();
    V264_StopDecoder(m_decoder);
}

void UnitDecoder::TakeFrames()
{
    OutputFrameGeometry geometry;
    Output& output = *m_output;
    // The geometry is looked at first, because the planes must have their size before the library
    // writes into them.
    while (PeekOutputFrame(m_decoder, &geometry)) {
        output.luma.resize(static_cast<std::size_t>(geometry.width) * geometry.height);
        output.cb.resize(output.luma.size() / 4);
        output.cr.resize(output.luma.size() / 4);
        H264OutputDescriptor& descriptor = output.descriptor;
        // Set again for each frame, as a resize may have moved the planes.
        descriptor.luma = output.luma.data();
        descriptor.cb = output.cb.data();
        descriptor.cr = output.cr.data();
        descriptor.width = geometry.width;
        descriptor.height = geometry.height;
        // A frame was just announced, so a result of 0 is a failure here too.
        if (V264_OutputNextFrame(m_decoder, &descriptor) <= 0)
            throw std::runtime_error("a frame could not be written");
        const DecodedFrame frame{{output.luma, output.cb, output.cr},
                                 geometry.width,
                                 geometry.crop_left,
                                 geometry.crop_top,
                                 geometry.crop_width,
                                 geometry.crop_height,
                                 descriptor.poc,
                                 descriptor.frameInfo.codingType};
        m_sink(frame);
        ++m_decoded.frames;
    }
}

void DecodedFrame::AppendCropped(Bytes& out) const
{
    // Rows are appended, not written into a resized buffer, so that no byte is first cleared; the buffer grows
    // geometrically, as a reserve of each frame's size would not.
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1; // 4:2:0 chroma halves every measure
        const int stride = width >> shift;
        const int rowBytes = cropWidth >> shift;
        for (int y = 0; y < cropHeight >> shift; ++y) {
            // With a width of 8, cropLeft 2 and cropTop 4, the first chroma row starts at 2 * 4 +
            // 1 = 9, and the first luma row at 4 * 8 + 2 = 34.
            const auto row = planes[plane].begin() + static_cast<std::ptrdiff_t>((cropTop >> shift) + y) * stride +
                             (cropLeft >> shift);
            out.insert(out.end(), row, row + rowBytes);
        }
    }
}

std::vector<Bytes> SplitAnnexB(const Bytes& stream)
{
    std::vector<Bytes> units;
    std::size_t unit = 0;
    bool inUnit = false;
    for (std::size_t at = 0; at + 3 <= stream.size(); ++at) {
        if (stream[at] != 0 || stream[at + 1] != 0 || stream[at + 2] != 1)
            continue;
        if (inUnit) {
            // Zeros before a start code belong to no unit, be they padding or the first byte of a
            // four-byte code. In 00 00 01 67 42 00 00 00 01 the second code is found at 6, and
            // `last` steps back to 5, which leaves 67 42.
            std::size_t last = at;
            while (last > unit && stream[last - 1] == 0)
                --last;
            units.emplace_back(stream.begin() + unit, stream.begin() + last);
        }
        unit = at + 3;
        inUnit = true;
        // With the loop's own increment this passes the whole start code.
        at += 2;
    }
    // The last unit keeps its trailing zeros. Bytes before the first start code are dropped, and a
    // stream without one gives no units.
    if (inUnit && unit < stream.size())
        units.emplace_back(stream.begin() + unit, stream.end());
    return units;
}

DecodedStream DecodeAnnexB(const Bytes& stream)
{
    DecodedStream kept;
    const DecodedStream counted = DecodeAnnexB(stream, [&](const DecodedFrame& frame) {
        frame.AppendCropped(kept.yuv);
        kept.pocs.push_back(frame.poc);
        kept.codingTypes.push_back(frame.codingType);
    });
    // The inner call counts in its own result, so the counts must be brought over to the one that
    // holds the pictures.
    kept.frames = counted.frames;
    kept.refusedUnits = counted.refusedUnits;
    return kept;
}

DecodedStream DecodeAnnexB(const Bytes& stream, const FrameSink& sink)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    return DecodeAnnexB(decoder.get(), stream, sink);
}

DecodedStream DecodeAnnexB(H264DecoderObject* decoder, const Bytes& stream, const FrameSink& sink)
{
    UnitDecoder units(decoder, sink);
    for (const Bytes& unit : SplitAnnexB(stream))
        units.Decode(unit);
    units.End();
    return units.Decoded();
}

} // namespace vorn::test
