#include "dshow/video_format.h"

#include <algorithm>
#include <cstddef>

namespace vorn {
namespace {

constexpr size_t kHeaderInVideoInfo = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr size_t kHeaderInVideoInfo2 = offsetof(VIDEOINFOHEADER2, bmiHeader);

struct Layout {
    const GUID& formatType;
    size_t headerOffset;
    size_t lengthForHeader;
    size_t lengthForParts;
};

const Layout kLayouts[] = {
    {FORMAT_VideoInfo, kHeaderInVideoInfo, sizeof(VIDEOINFOHEADER), sizeof(VIDEOINFOHEADER)},
    {FORMAT_VideoInfo2, kHeaderInVideoInfo2, sizeof(VIDEOINFOHEADER2), sizeof(VIDEOINFOHEADER2)},
    {FORMAT_MPEG2Video, kHeaderInVideoInfo2, offsetof(MPEG2VIDEOINFO, dwSequenceHeader), sizeof(MPEG2VIDEOINFO)},
    {FORMAT_MPEGVideo, kHeaderInVideoInfo, offsetof(MPEG1VIDEOINFO, bSequenceHeader), sizeof(MPEG1VIDEOINFO)},
    {FORMAT_VGRYVideoInfo, kHeaderInVideoInfo, kGreyVideoInfoSize, kGreyVideoInfoSize},
};

const Layout* FindLayout(REFGUID formatType)
{
    const auto* layout =
        std::ranges::find_if(kLayouts, [&](const Layout& row) { return row.formatType == formatType; });
    return layout != std::end(kLayouts) ? layout : nullptr;
}

std::uint64_t PaletteBytes(const BITMAPINFOHEADER& header)
{
    if (header.biPlanes != 1 || header.biBitCount > 8)
        return 0;
    const std::uint64_t entries = header.biClrUsed != 0 ? header.biClrUsed : 1u << header.biBitCount;
    return entries * sizeof(RGBQUAD);
}

} // namespace

bool IsVideoFormatType(REFGUID formatType)
{
    return FindLayout(formatType) != nullptr;
}

bool HasVideoInfo2Layout(REFGUID formatType)
{
    return formatType == FORMAT_VideoInfo2 || formatType == FORMAT_MPEG2Video;
}

std::span<BYTE> GetBitmapInfoBytes(const AM_MEDIA_TYPE& type)
{
    const Layout* layout = FindLayout(type.formattype);
    if (!layout || FormatBlock(type).size() < layout->lengthForHeader)
        return {};
    return FormatBlock(type).subspan(layout->headerOffset);
}

BITMAPINFOHEADER* GetBitmapInfoHeader(const AM_MEDIA_TYPE& type)
{
    return reinterpret_cast<BITMAPINFOHEADER*>(GetBitmapInfoBytes(type).data());
}

std::optional<VideoFormatParts> GetVideoFormatParts(const AM_MEDIA_TYPE& type)
{
    const Layout* layout = FindLayout(type.formattype);
    if (!layout || FormatBlock(type).size() < layout->lengthForParts)
        return std::nullopt;

    // Both layouts begin with the same rectangles, rates and frame time.
    const auto& info = *FormatAs<VIDEOINFOHEADER>(type);
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    VideoFormatParts parts{info.rcSource,   info.rcTarget,           info.AvgTimePerFrame,
                           header->biWidth, AbsoluteHeight(*header), header};
    if (HasVideoInfo2Layout(type.formattype)) {
        parts.aspectX = FormatAs<VIDEOINFOHEADER2>(type)->dwPictAspectRatioX;
        parts.aspectY = FormatAs<VIDEOINFOHEADER2>(type)->dwPictAspectRatioY;
    }
    return parts;
}

bool IsSameAspectRatio(const VIDEOINFOHEADER2& info)
{
    const RECT& target = info.rcTarget;
    const std::uint64_t width =
        target.right != target.left ? std::int64_t{target.right} - target.left : info.bmiHeader.biWidth;
    const std::uint64_t height =
        target.bottom != target.top ? std::int64_t{target.bottom} - target.top : AbsoluteHeight(info.bmiHeader);
    return info.dwPictAspectRatioX * height == info.dwPictAspectRatioY * width;
}

bool IsSquarePixelVideoInfo2(const AM_MEDIA_TYPE& type)
{
    const auto* info = FormatAs<VIDEOINFOHEADER2>(type);
    return HasVideoInfo2Layout(type.formattype) && info && IsSameAspectRatio(*info);
}

bool IsSquarePixelVideo(const AM_MEDIA_TYPE& type)
{
    return type.formattype == FORMAT_VideoInfo || IsSquarePixelVideoInfo2(type);
}

bool CopyMediaTypeAsVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target)
{
    if (FAILED(target.Set(source)))
        return false;
    const std::span block = FormatBlock(source);
    if (block.empty() || source.formattype == FORMAT_VideoInfo)
        return true;
    if (!HasVideoInfo2Layout(source.formattype))
        return false;

    const bool mpeg2 = source.formattype == FORMAT_MPEG2Video;
    const size_t record = mpeg2 ? sizeof(MPEG2VIDEOINFO) : sizeof(VIDEOINFOHEADER2);
    if (block.size() < record || !target.AllocFormatBuffer(block.size() - record + sizeof(VIDEOINFOHEADER)))
        return false;
    target.SetFormatType(FORMAT_VideoInfo);
    return ConvertVideoInfo2Block(FormatBlock(target), block, !mpeg2);
}

bool ConvertVideoInfo2Block(std::span<BYTE> target, std::span<const BYTE> source, bool withColourTable)
{
    if (source.size() < sizeof(VIDEOINFOHEADER2) || target.size() < sizeof(VIDEOINFOHEADER))
        return false;
    const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER2*>(source.data())->bmiHeader;
    const size_t room = std::min(source.size() - kHeaderInVideoInfo2, target.size() - kHeaderInVideoInfo);

    std::uint64_t length = header.biSize + (withColourTable ? PaletteBytes(header) : 0);
    if (withColourTable && header.biCompression == BI_BITFIELDS && length + kColourMasksSize <= room)
        length += kColourMasksSize;
    if (length > room)
        return false;

    std::copy_n(source.data(), kHeaderInVideoInfo, target.data());
    std::copy_n(source.data() + kHeaderInVideoInfo2, length, target.data() + kHeaderInVideoInfo);
    return true;
}

} // namespace vorn
