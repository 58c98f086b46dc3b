#include "common/media/format_blocks.h"

#include "common/media/pixel_format.h"
#include "dshow/hresult.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace vorn {
namespace {

// Every video format block begins with the rectangles, rates and frame time of a VIDEOINFOHEADER.
VIDEOINFOHEADER* CommonFields(const AM_MEDIA_TYPE& type)
{
    return IsVideoFormatType(type.formattype) ? FormatAs<VIDEOINFOHEADER>(type) : nullptr;
}

SIZE FrameSize(const BITMAPINFOHEADER& header)
{
    return {header.biWidth, static_cast<LONG>(AbsoluteHeight(header))};
}

// The grey format is measured by its VIDEOINFOHEADER alone.
const BITMAPINFOHEADER* FindHeader(const AM_MEDIA_TYPE& type)
{
    if (type.formattype == FORMAT_VGRYVideoInfo && CommonFields(type))
        return &CommonFields(type)->bmiHeader;
    return GetBitmapInfoHeader(type);
}

} // namespace

HRESULT GetVideoDimensions(const AM_MEDIA_TYPE& type, VideoDimensions& dimensions)
{
    if (FormatBlock(type).empty())
        return E_UNEXPECTED;
    const BITMAPINFOHEADER* header = FindHeader(type);
    if (!header)
        return E_INVALIDARG;

    dimensions = {header->biWidth, header->biHeight, {header->biWidth, header->biHeight}};
    if (HasVideoInfo2Layout(type.formattype)) {
        const auto& info = *FormatAs<VIDEOINFOHEADER2>(type);
        dimensions.aspect = {info.dwPictAspectRatioX, info.dwPictAspectRatioY};
    }
    return S_OK;
}

HRESULT GetPixelAspectRatio(const AM_MEDIA_TYPE& type, Ratio& ratio)
{
    VideoDimensions video{};
    RETURN_IF_FAILED(GetVideoDimensions(type, video));
    const Ratio pixel{std::abs(video.aspect.x * video.height), std::abs(video.aspect.y * video.width)};
    ratio = pixel.x == pixel.y ? Ratio{1, 1} : ReduceRatio(pixel);
    return S_OK;
}

HRESULT GetVisibleSizeAndStride(const AM_MEDIA_TYPE& type, VisibleArea& area)
{
    const BITMAPINFOHEADER* header = FindHeader(type);
    const bool cutShort = type.formattype == FORMAT_MPEG2Video && !FormatAs<MPEG2VIDEOINFO>(type);
    if (!header || cutShort || type.formattype == FORMAT_MPEGVideo)
        return E_INVALIDARG;
    area = {ClipRectSize(CommonFields(type)->rcTarget, FrameSize(*header)), GetStride(*header),
            AbsoluteHeight(*header)};
    return S_OK;
}

SIZE ClipRectSize(const RECT& rect, SIZE frame)
{
    if (IsRectEmpty(&rect))
        return frame;
    const auto side = [](std::int64_t from, std::int64_t to, std::int64_t limit) {
        return static_cast<LONG>(std::min(to - from, limit));
    };
    return {side(rect.left, rect.right, frame.cx), side(rect.top, rect.bottom, frame.cy)};
}

bool GetSourceAndTargetRects(const AM_MEDIA_TYPE& type, RECT& source, RECT& target)
{
    source = target = {};
    const BITMAPINFOHEADER* header = FindHeader(type);
    if (!header)
        return false;
    source = CommonFields(type)->rcSource;
    target = CommonFields(type)->rcTarget;

    const RECT frame{0, 0, FrameSize(*header).cx, FrameSize(*header).cy};
    const auto selects = [&](const RECT& rect) { return !IsRectEmpty(&rect) && !EqualRect(&rect, &frame); };
    return selects(source) || selects(target);
}

REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE& type)
{
    const VIDEOINFOHEADER* info = CommonFields(type);
    return info ? info->AvgTimePerFrame : kDefaultFrameTime;
}

HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE& type, REFERENCE_TIME frameTime)
{
    VIDEOINFOHEADER* info = CommonFields(type);
    return info ? StoreResult(&info->AvgTimePerFrame, frameTime) : VFW_E_INVALID_MEDIA_TYPE;
}

double GetFrameRate(const AM_MEDIA_TYPE& type)
{
    return kUnitsPerSecond / static_cast<double>(GetAvgTimePerFrame(type));
}

bool FixNtscFrameTime(AM_MEDIA_TYPE& type)
{
    constexpr REFERENCE_TIME kRoundedUp = 333'667;
    return GetAvgTimePerFrame(type) == kRoundedUp && SUCCEEDED(SetAvgTimePerFrame(type, kRoundedUp - 1));
}

} // namespace vorn
