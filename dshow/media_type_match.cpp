#include "dshow/media_type_match.h"

#include <algorithm>

namespace vorn {
namespace {

// These are stored from the top row down, whatever the sign of the height says.
constexpr DWORD kSignlessCompressions[] = {FourCc("YUY2"), FourCc("UYVY"), FourCc("YV12"), FourCc("I420"),
                                           FourCc("NV12")};
constexpr size_t kGreyDescriptionEnd = 84;

bool SameRasters(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b)
{
    const bool signless = std::ranges::count(kSignlessCompressions, a.biCompression) != 0;
    const bool sameHeight = signless ? AbsoluteHeight(a) == AbsoluteHeight(b) : a.biHeight == b.biHeight;
    return a.biWidth == b.biWidth && sameHeight && a.biBitCount == b.biBitCount && a.biCompression == b.biCompression;
}

bool SameGreyDescriptions(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    const BITMAPINFOHEADER& header = *GetBitmapInfoHeader(a);
    if (header.biCompression != kFourCcGrey || header.biSize <= sizeof header)
        return true;
    const size_t end = std::min<size_t>(header.biSize, kGreyDescriptionEnd);
    const std::span first = GetBitmapInfoBytes(a);
    const std::span second = GetBitmapInfoBytes(b);
    return first.size() >= end && second.size() >= end &&
           std::equal(first.data() + sizeof header, first.data() + end, second.data() + sizeof header);
}

// Sources round a frame time either way.
bool SameFrameTimes(REFERENCE_TIME a, REFERENCE_TIME b)
{
    const auto [low, high] = std::minmax({a != 0 ? a : kDefaultFrameTime, b != 0 ? b : kDefaultFrameTime});
    return low == high || low + 1 == high;
}

bool IsWholeFrame(const RECT& rect, const BITMAPINFOHEADER& header)
{
    return rect.left == 0 && rect.top == 0 && (rect.right == 0 || rect.right == header.biWidth) &&
           (rect.bottom == 0 || rect.bottom == AbsoluteHeight(header));
}

// How long two blocks of this type must be for a difference in their lengths not to matter.
std::optional<size_t> EssentialLength(const AM_MEDIA_TYPE& type)
{
    if (type.majortype != MEDIATYPE_Video)
        return std::nullopt;
    if (type.formattype == FORMAT_VideoInfo) {
        const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
        return header && header->biCompression == kFourCcGrey ? header->biSize : sizeof(VIDEOINFOHEADER);
    }
    if (type.formattype == FORMAT_VideoInfo2)
        return sizeof(VIDEOINFOHEADER2);
    if (type.formattype == FORMAT_VGRYVideoInfo)
        return kGreyVideoInfoSize;
    return std::nullopt;
}

bool IsBlockMissing(const AM_MEDIA_TYPE& type)
{
    return type.cbFormat != 0 && !type.pbFormat;
}

bool MatchesAsVideoInfo(const AM_MEDIA_TYPE& plain, const AM_MEDIA_TYPE& extended)
{
    CMediaType converted;
    return plain.formattype == FORMAT_VideoInfo && IsSquarePixelVideoInfo2(extended) &&
           CopyMediaTypeAsVideoInfo(extended, converted) && FormatBlocksEqual(plain, converted);
}

} // namespace

bool FormatBlocksEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    return !IsBlockMissing(a) && !IsBlockMissing(b) && std::ranges::equal(FormatBlock(a), FormatBlock(b));
}

bool RectsEquivalent(const RECT& a, const RECT& b, const BITMAPINFOHEADER& header)
{
    return EqualRect(&a, &b) || (IsWholeFrame(a, header) && IsWholeFrame(b, header));
}

bool VideoFormatsEquivalent(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    const std::optional first = GetVideoFormatParts(a);
    const std::optional second = GetVideoFormatParts(b);
    if (!first || !second)
        return false;

    // Unsigned, since two 32-bit ratios multiply beyond the signed range.
    const bool sameAspect =
        std::uint64_t(first->aspectX) * second->aspectY == std::uint64_t(second->aspectX) * first->aspectY;
    return sameAspect && SameRasters(*first->header, *second->header) && SameGreyDescriptions(a, b) &&
           SameFrameTimes(first->frameTime, second->frameTime) &&
           RectsEquivalent(first->source, second->source, *first->header) &&
           RectsEquivalent(first->target, second->target, *first->header);
}

bool CMediaType::operator==(const CMediaType& other) const
{
    if (majortype != other.majortype || subtype != other.subtype)
        return false;
    if (formattype != other.formattype)
        return VideoFormatsEquivalent(*this, other);
    if (IsBlockMissing(*this) || IsBlockMissing(other))
        return false;

    const size_t common = std::min(cbFormat, other.cbFormat);
    if (cbFormat != other.cbFormat) {
        const std::optional essential = EssentialLength(*this);
        if (common == 0 || !essential || common < *essential)
            return false;
    }
    return std::equal(pbFormat, pbFormat + common, other.pbFormat) || VideoFormatsEquivalent(*this, other);
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE& partial) const
{
    if (partial.majortype != GUID_NULL && partial.majortype != majortype)
        return false;
    if (partial.subtype != GUID_NULL && partial.subtype != subtype)
        return false;
    if (partial.formattype == GUID_NULL)
        return true;
    if (partial.formattype == formattype)
        return FormatBlocksEqual(*this, partial);
    return MatchesAsVideoInfo(*this, partial) || MatchesAsVideoInfo(partial, *this);
}

} // namespace vorn
