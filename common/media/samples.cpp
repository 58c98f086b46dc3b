/*
 * Copies chosen properties and data between media samples, copies image rows, and fills frames
 * with black. A bit mask selects what is copied, with the data last. Blackening goes by the pixel
 * format code: packed YUV formats repeat a byte pattern from the start of each row, planar ones
 * get a run of luma and a run of chroma, and the rest are zeroed. Row and plane sizes come from
 * the header in the media type, or from the length of the buffer when the header gives none that
 * can be used.
 */
#include "common/media/samples.h"

#include "common/media/pixel_format.h"
#include "dshow/hresult.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr BYTE kBlackLuma = 0x10;
constexpr BYTE kNeutralChroma = 0x80;

// Ties a property bit to its getter and setter, so that one loop serves all three flags. The
// getters answer S_OK for set and S_FALSE for clear.
struct SampleFlag {
    SampleProperty property;
    HRESULT (STDMETHODCALLTYPE IMediaSample::*get)();
    HRESULT (STDMETHODCALLTYPE IMediaSample::*set)(BOOL);
};

constexpr SampleFlag kSampleFlags[] = {
    {kSamplePreroll, &IMediaSample::IsPreroll, &IMediaSample::SetPreroll},
    {kSampleDiscontinuity, &IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity},
    {kSampleSyncPoint, &IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint},
};

HRESULT CopyData(IMediaSample& source, IMediaSample& target)
{
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    if (FAILED(source.GetPointer(&from)) || FAILED(target.GetPointer(&to)))
        return E_UNEXPECTED;
    // Cut to the target's capacity. The cut length becomes the target's actual length, so nothing
    // in the target tells that data was left out.
    const LONG length = std::min(source.GetActualDataLength(), target.GetSize());
    std::copy_n(from, length, to);
    return target.SetActualDataLength(length);
}

// Black in each YUV format: luma 16, chroma 128, and for the 10-bit formats the same levels four times as large.
// A packed format's pattern covers a whole number of pixels, so that each row can start with it.
constexpr BYTE kLumaFirstBlack[] = {kBlackLuma, kNeutralChroma};
// Two bytes are enough because both chroma components have the same neutral value, so their order
// within a group does not matter.
constexpr BYTE kChromaFirstBlack[] = {kNeutralChroma, kBlackLuma};
constexpr BYTE kIyu2Black[] = {kNeutralChroma, kBlackLuma, kNeutralChroma};
constexpr BYTE kIyu1Black[] = {kNeutralChroma, kBlackLuma, kBlackLuma, kNeutralChroma, kBlackLuma, kBlackLuma};
// Eight luma and four chroma bytes, which at 12 bits a pixel cover eight pixels.
constexpr BYTE kY41pBlack[] = {kNeutralChroma, kBlackLuma, kNeutralChroma, kBlackLuma, kNeutralChroma, kBlackLuma,
                               kNeutralChroma, kBlackLuma, kBlackLuma,     kBlackLuma, kBlackLuma,     kBlackLuma};
constexpr BYTE kLumaBlack[] = {kBlackLuma};
constexpr BYTE kChromaBlack[] = {kNeutralChroma};
// Three 10-bit samples to a little-endian word: Cb Y Cr, then Y Cb Y; the next two words repeat these.
constexpr BYTE kV210Black[] = {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04};
// 10 bits in the high bits of 16.
constexpr BYTE kP010LumaBlack[] = {0x00, 0x10};
constexpr BYTE kP010ChromaBlack[] = {0x00, 0x80};

// One chroma value serves both components, so it makes no difference which plane comes first or
// whether the two are interleaved, as in NV12.
struct PlanarBlack {
    std::span<const BYTE> luma;   // one sample
    std::span<const BYTE> chroma; // one sample
    int horizontal;               // luma samples to a chroma sample, across and down
    int vertical;
};

void FillRepeats(std::span<BYTE> bytes, std::span<const BYTE> pattern)
{
    // Writes whole patterns only: 16 bytes take five patterns of 3, and the last byte keeps its
    // value. The pattern must not be empty, or the loop would not advance.
    for (size_t at = 0; at + pattern.size() <= bytes.size(); at += pattern.size())
        std::ranges::copy(pattern, bytes.begin() + std::ptrdiff_t(at));
}

void FillPacked(const BITMAPINFOHEADER* header, PixelFormatCode code, std::span<BYTE> frame,
                std::span<const BYTE> pattern)
{
    // The format's own bits, for a header may give any count, 0 among them.
    PixelFormatBits layout{};
    GetPixelFormatBits(code, layout);
    // Without a positive width the whole frame counts as one row. Otherwise the pattern restarts
    // at each stride: an Iyu2 row of 5 pixels has 15 bytes padded to 16, and running straight on
    // would put the next row one byte out of step.
    const std::int64_t stride =
        header && header->biWidth > 0 ? GetStride(code, header->biWidth, layout.bits, false) : std::ssize(frame);
    // The last row is cut where the frame ends.
    for (std::int64_t at = 0; at < std::ssize(frame); at += stride)
        FillRepeats(frame.subspan(size_t(at), size_t(std::min(stride, std::ssize(frame) - at))), pattern);
}

void FillPlanes(std::span<BYTE> frame, size_t lumaBytes, size_t chromaBytes, const PlanarBlack& black)
{
    FillRepeats(frame.first(lumaBytes), black.luma);
    FillRepeats(frame.subspan(lumaBytes, chromaBytes), black.chroma);
}

void FillPlanar(const BITMAPINFOHEADER* header, std::span<BYTE> frame, const PlanarBlack& black)
{
    const auto sample = std::ssize(black.luma);
    if (header && header->biWidth >= 0) {
        const std::int64_t height = AbsoluteHeight(*header);
        const std::int64_t luma = header->biWidth * height * sample;
        // Odd sides are rounded up: a 5 by 5 frame with steps of 2 has 25 luma samples and 3 * 3 =
        // 9 for each chroma component, 43 in all.
        const std::int64_t chroma = (header->biWidth + black.horizontal - 1) / black.horizontal *
                                    ((height + black.vertical - 1) / black.vertical) * sample;
        if (luma + 2 * chroma <= std::ssize(frame))
            return FillPlanes(frame, luma, 2 * chroma, black);
        TraceFormat("\nVSync: warning! ActualLength=%d < (ySize=%d) + (uvSize=%d) * 2)", static_cast<int>(frame.size()),
                    static_cast<int>(luma), static_cast<int>(chroma));
    }
    // Without a size that fits, the planes share the frame as they would at any size.
    const std::int64_t lumaShare = black.horizontal * black.vertical;
    // With steps of 2 by 2, luma takes four parts in six and chroma the other two. For 1000 bytes
    // of P010 that is 666 for luma and 332 for chroma, since luma is cut to whole samples and
    // chroma to whole pairs of them.
    const std::int64_t luma = std::ssize(frame) * lumaShare / (lumaShare + 2) / sample * sample;
    FillPlanes(frame, luma, (std::ssize(frame) - luma) / (2 * sample) * (2 * sample), black);
}

} // namespace

HRESULT CopySampleProperties(IMediaSample& source, IMediaSample& target, unsigned properties)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // A time that was not asked for is handled like a failed read, and in both cases the target
    // keeps its own. GetTime succeeds with a code other than S_OK when the sample has only a start
    // time, so the stop time is then passed as null.
    if (const HRESULT hr = properties & kSampleTimes ? source.GetTime(&start, &stop) : E_FAIL; SUCCEEDED(hr))
        target.SetTime(&start, hr == S_OK ? &stop : nullptr);
    if (properties & kSampleMediaTimes && SUCCEEDED(source.GetMediaTime(&start, &stop)))
        target.SetMediaTime(&start, &stop);
    // S_FALSE means that the type has not changed and there is nothing to free. With S_OK the
    // caller has to free the type, so a temporary MediaTypePtr holds it until SetMediaType has
    // returned.
    if (AM_MEDIA_TYPE* type = nullptr; properties & kSampleMediaType && source.GetMediaType(&type) == S_OK)
        target.SetMediaType(MediaTypePtr(type).get());

    for (const SampleFlag& flag : kSampleFlags) {
        if (!(properties & flag.property))
            continue;
        const HRESULT state = (source.*flag.get)();
        // An error ends the copy before the data, but the properties handled so far stay set in
        // the target.
        if (state != S_OK && state != S_FALSE)
            return E_UNEXPECTED;
        (target.*flag.set)(state == S_OK);
    }
    return properties & kSampleData ? CopyData(source, target) : S_OK;
}

int CopyPlane(const BYTE* source, std::ptrdiff_t sourceStride, BYTE* target, std::ptrdiff_t targetStride, int rows,
              std::ptrdiff_t rowBytes)
{
    if (!source || !target)
        return -1;
    // Bytes between the end of a row and the next target stride are not written. A negative
    // rowBytes counts by its absolute value.
    for (int row = 0; row < rows; ++row)
        std::copy_n(source + row * sourceStride, std::abs(rowBytes), target + row * targetStride);
    return 0;
}

void CopyRowsFlipped(BYTE* target, const BYTE* source, std::ptrdiff_t rowBytes, int rows)
{
    // Starts at the last source row and steps back: three rows of 4 bytes are read from offsets 8,
    // 4 and 0. With no rows the starting point would lie before the buffer, hence the test.
    if (rows > 0)
        CopyPlane(source + (rows - 1) * rowBytes, -rowBytes, target, rowBytes, rows, rowBytes);
}

void FillBlackBuffer(const AM_MEDIA_TYPE& type, std::span<BYTE> frame)
{
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    const PixelFormatCode code = GetPixelFormatCode(type);
    const auto packed = [&](std::span<const BYTE> pattern) { FillPacked(header, code, frame, pattern); };
    switch (code) {
        using enum PixelFormatCode;
    case Yuy2:
    case Yvyu:
        return packed(kLumaFirstBlack);
    case Uyvy:
    case Iuyv:
        return packed(kChromaFirstBlack);
    case Iyu2:
        return packed(kIyu2Black);
    case Iyu1:
        return packed(kIyu1Black);
    case Y41p:
    case Iy41:
        return packed(kY41pBlack);
    case V210:
        return packed(kV210Black);
    case Y800:
        return packed(kLumaBlack);
    case Yv12:
    case I420:
    case Iyuv:
    case Nv12:
        return FillPlanar(header, frame, {kLumaBlack, kChromaBlack, 2, 2});
    case Yvu9:
        return FillPlanar(header, frame, {kLumaBlack, kChromaBlack, 4, 4});
    case P010:
        return FillPlanar(header, frame, {kP010LumaBlack, kP010ChromaBlack, 2, 2});
    default:
        // RGB, grey and palette formats and Unknown end here. Zero bytes are black in RGB but not
        // in YUV, which is why the formats above need patterns.
        std::ranges::fill(frame, 0);
    }
}

HRESULT FillBlack(const AM_MEDIA_TYPE& type, IMediaSample& sample)
{
    BYTE* frame = nullptr;
    RETURN_IF_FAILED(sample.GetPointer(&frame));
    // Goes by the actual length, not the capacity, so the caller must have set that length first.
    FillBlackBuffer(type, {frame, static_cast<size_t>(sample.GetActualDataLength())});
    return S_OK;
}

} // namespace vorn
