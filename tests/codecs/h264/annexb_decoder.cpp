#include "tests/codecs/h264/annexb_decoder.h"

#include "codecs/h264/decoder.h"

#include <stdexcept>

namespace vorn::test {

namespace {

using namespace h264;

void CropInto(const Bytes& plane, int width, int left, int top, int cropWidth, int cropHeight, Bytes& out)
{
    for (int y = 0; y < cropHeight; ++y) {
        const auto row = plane.begin() + static_cast<std::ptrdiff_t>(top + y) * width + left;
        out.insert(out.end(), row, row + cropWidth);
    }
}

void TakeFrames(H264DecoderObject* decoder, DecodedStream& decoded)
{
    OutputFrameGeometry geometry;
    while (PeekOutputFrame(decoder, &geometry)) {
        Bytes luma(static_cast<std::size_t>(geometry.width) * geometry.height);
        Bytes cb(luma.size() / 4);
        Bytes cr(luma.size() / 4);
        H264OutputDescriptor descriptor;
        descriptor.luma = luma.data();
        descriptor.cb = cb.data();
        descriptor.cr = cr.data();
        descriptor.width = geometry.width;
        descriptor.height = geometry.height;
        if (V264_OutputNextFrame(decoder, &descriptor) <= 0)
            throw std::runtime_error("a frame could not be written");
        CropInto(luma, geometry.width, geometry.crop_left, geometry.crop_top, geometry.crop_width, geometry.crop_height,
                 decoded.yuv);
        for (const Bytes* chroma : {&cb, &cr})
            CropInto(*chroma, geometry.width / 2, geometry.crop_left / 2, geometry.crop_top / 2,
                     geometry.crop_width / 2, geometry.crop_height / 2, decoded.yuv);
        decoded.pocs.push_back(descriptor.poc);
        ++decoded.frames;
    }
}

} // namespace

std::vector<Bytes> SplitAnnexB(const Bytes& stream)
{
    std::vector<Bytes> units;
    const std::uint8_t* const end = stream.data() + stream.size();
    const std::uint8_t* unit = nullptr;
    for (const std::uint8_t* at = stream.data(); at + 3 <= end; ++at) {
        if (at[0] != 0 || at[1] != 0 || at[2] != 1)
            continue;
        if (unit) {
            const std::uint8_t* last = at;
            while (last > unit && last[-1] == 0)
                --last;
            units.emplace_back(unit, last);
        }
        unit = at + 3;
        at += 2;
    }
    if (unit && unit < end)
        units.emplace_back(unit, end);
    return units;
}

DecodedStream DecodeAnnexB(const Bytes& stream)
{
    DecodedStream decoded;
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    for (const Bytes& unit : SplitAnnexB(stream)) {
        if (unit.empty())
            continue;
        NaluPtr nalu(AllocNALU(static_cast<int>(unit.size())));
        FillNALU(*nalu, unit.data(), static_cast<int>(unit.size()));
        NALUtoRBSP(*nalu);
        int result = kOk;
        if (nalu->nal_unit_type == NALU_TYPE_SLICE || nalu->nal_unit_type == NALU_TYPE_IDR) {
            result = start_slice(decoder.get(), *nalu, nullptr, nullptr);
            if (result == kOk)
                result = V264_ProcessNaluSlice(decoder.get());
        } else {
            result = V264_ProcessNalu(decoder.get(), *nalu);
        }
        if (result != kOk)
            ++decoded.refusedUnits;
        TakeFrames(decoder.get(), decoded);
    }
    V264_EndDecoder(decoder.get());
    TakeFrames(decoder.get(), decoded);
    V264_StopDecoder(decoder.get());
    return decoded;
}

} // namespace vorn::test
