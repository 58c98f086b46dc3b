#include "common/media/samples.h"

#include "common/media/pixel_format.h"
#include "dshow/hresult.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr BYTE kBlackLuma = 0x10;
constexpr BYTE kNeutralChroma = 0x80;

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
    const LONG length = std::min(source.GetActualDataLength(), target.GetSize());
    std::copy_n(from, length, to);
    return target.SetActualDataLength(length);
}

void FillPairs(std::span<BYTE> frame, BYTE first, BYTE second)
{
    for (size_t at = 0; at + 1 < frame.size(); at += 2) {
        frame[at] = first;
        frame[at + 1] = second;
    }
}

void FillPlanes(std::span<BYTE> frame, size_t lumaBytes, size_t chromaBytes)
{
    std::fill_n(std::fill_n(frame.data(), lumaBytes, kBlackLuma), chromaBytes, kNeutralChroma);
}

void FillBlack420(const BITMAPINFOHEADER* header, std::span<BYTE> frame)
{
    if (header && header->biWidth >= 0) {
        const std::int64_t luma = header->biWidth * AbsoluteHeight(*header);
        const std::int64_t chroma = (std::int64_t{header->biWidth} + 1) / 2 * ((AbsoluteHeight(*header) + 1) / 2);
        if (luma + 2 * chroma <= std::ssize(frame))
            return FillPlanes(frame, luma, 2 * chroma);
        TraceFormat("\nVSync: warning! ActualLength=%d < (ySize=%d) + (uvSize=%d) * 2)", static_cast<int>(frame.size()),
                    static_cast<int>(luma), static_cast<int>(chroma));
    }
    const size_t luma = 2 * frame.size() / 3;
    FillPlanes(frame, luma, (frame.size() - luma) / 2 * 2);
}

} // namespace

HRESULT CopySampleProperties(IMediaSample& source, IMediaSample& target, unsigned properties)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (const HRESULT hr = properties & kSampleTimes ? source.GetTime(&start, &stop) : E_FAIL; SUCCEEDED(hr))
        target.SetTime(&start, hr == S_OK ? &stop : nullptr);
    if (properties & kSampleMediaTimes && SUCCEEDED(source.GetMediaTime(&start, &stop)))
        target.SetMediaTime(&start, &stop);
    if (AM_MEDIA_TYPE* type = nullptr; properties & kSampleMediaType && source.GetMediaType(&type) == S_OK)
        target.SetMediaType(MediaTypePtr(type).get());

    for (const SampleFlag& flag : kSampleFlags) {
        if (!(properties & flag.property))
            continue;
        const HRESULT state = (source.*flag.get)();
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
    for (int row = 0; row < rows; ++row)
        std::copy_n(source + row * sourceStride, std::abs(rowBytes), target + row * targetStride);
    return 0;
}

void CopyRowsFlipped(BYTE* target, const BYTE* source, std::ptrdiff_t rowBytes, int rows)
{
    if (rows > 0)
        CopyPlane(source + (rows - 1) * rowBytes, -rowBytes, target, rowBytes, rows, rowBytes);
}

void FillBlackBuffer(const AM_MEDIA_TYPE& type, std::span<BYTE> frame)
{
    switch (GetPixelFormatCode(type)) {
        using enum PixelFormatCode;
    case Yuy2:
    case Yvyu:
        return FillPairs(frame, kBlackLuma, kNeutralChroma);
    case Uyvy:
    case Iuyv:
        return FillPairs(frame, kNeutralChroma, kBlackLuma);
    case Yv12:
    case I420:
    case Iyuv:
    case Nv12:
        return FillBlack420(GetBitmapInfoHeader(type), frame);
    default:
        std::ranges::fill(frame, 0);
    }
}

HRESULT FillBlack(const AM_MEDIA_TYPE& type, IMediaSample& sample)
{
    BYTE* frame = nullptr;
    RETURN_IF_FAILED(sample.GetPointer(&frame));
    FillBlackBuffer(type, {frame, static_cast<size_t>(sample.GetActualDataLength())});
    return S_OK;
}

} // namespace vorn
