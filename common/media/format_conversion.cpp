#include "common/media/format_conversion.h"

#include "common/media/palette.h"
#include "common/media/pixel_format.h"
#include "dshow/hresult.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace vorn {
namespace {

// The rectangles, rates and frame time, with which both generations begin.
constexpr size_t kCommonFieldsSize = offsetof(VIDEOINFOHEADER, bmiHeader);

bool HasFirstGeneration(const AM_MEDIA_TYPE& type)
{
    return type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_VGRYVideoInfo;
}

bool IsConvertible(const AM_MEDIA_TYPE& type)
{
    return HasFirstGeneration(type) || HasVideoInfo2Layout(type.formattype);
}

// How many bytes behind the bitmap header's first 40 belong to it: all that it announces, or none if some are missing.
size_t ExtrasLength(const AM_MEDIA_TYPE& type)
{
    const BITMAPINFOHEADER& header = *GetBitmapInfoHeader(type);
    const std::span tail = GetHeaderTail(GetBitmapInfoBytes(type));
    if (type.formattype == FORMAT_MPEG2Video || !tail.data())
        return 0;

    std::uint64_t colours = 0;
    if (header.biBitCount <= kMaxPaletteBits)
        colours = GetPaletteEntryCount(header) * sizeof(RGBQUAD);
    else if (header.biCompression == BI_BITFIELDS)
        colours = kColourMasksSize;
    return header.biSize - sizeof header + (colours <= tail.size() ? colours : 0);
}

std::span<const BYTE> BehindHeader(const AM_MEDIA_TYPE& type)
{
    return GetBitmapInfoBytes(type).subspan(sizeof(BITMAPINFOHEADER));
}

// The type's fields as a record of either generation.
template <class Record>
Record MakeRecord(const AM_MEDIA_TYPE& type)
{
    Record record{};
    std::copy_n(type.pbFormat, kCommonFieldsSize, reinterpret_cast<BYTE*>(&record));
    record.bmiHeader = *GetBitmapInfoHeader(type);
    if constexpr (std::is_same_v<Record, VIDEOINFOHEADER2>) {
        if (HasVideoInfo2Layout(type.formattype))
            return *FormatAs<VIDEOINFOHEADER2>(type);
        record.dwPictAspectRatioX = record.bmiHeader.biWidth;
        record.dwPictAspectRatioY = static_cast<DWORD>(AbsoluteHeight(record.bmiHeader));
    }
    return record;
}

template <class Record>
void WriteBlock(BYTE* block, const Record& record, std::span<const BYTE> extras)
{
    std::ranges::copy(extras, std::copy_n(reinterpret_cast<const BYTE*>(&record), sizeof record, block));
}

template <class Record>
HRESULT CopyRecordOut(const AM_MEDIA_TYPE& type, std::span<BYTE> target, bool withExtras)
{
    if (!GetVideoFormatParts(type))
        return E_INVALIDARG;
    const std::span extras = BehindHeader(type).first(withExtras ? ExtrasLength(type) : 0);
    if (target.size() < sizeof(Record) + extras.size())
        return E_INVALIDARG;

    auto record = MakeRecord<Record>(type);
    // The copy must not announce an extension that stayed behind.
    if (extras.empty())
        record.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    WriteBlock(target.data(), record, extras);
    return S_OK;
}

// `extras` may lie in the type's own block.
template <class Record>
HRESULT ReplaceBlock(CMediaType& type, REFGUID formatType, const Record& record, std::span<const BYTE> extras)
{
    CMediaType converted;
    RETURN_IF_FAILED(converted.Set(type));
    if (!converted.AllocFormatBuffer(sizeof record + extras.size()))
        return E_OUTOFMEMORY;
    WriteBlock(converted.pbFormat, record, extras);
    converted.SetFormatType(formatType);
    type = std::move(converted);
    return S_OK;
}

void ExpandFrame(VIDEOINFOHEADER& info, Ratio aspect)
{
    BITMAPINFOHEADER& header = info.bmiHeader;
    const SIZE size = ExpandToAspectRatio({header.biWidth, header.biHeight}, aspect);
    header.biWidth = size.cx;
    header.biHeight = size.cy;
    const std::uint64_t stride = GetStride(PixelFormatCode::Unknown, header.biWidth, header.biBitCount, false);
    header.biSizeImage = static_cast<DWORD>(stride * AbsoluteHeight(header));
    info.rcSource = info.rcTarget = {};
}

} // namespace

HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE& type, std::span<BYTE> target, bool withExtras)
{
    return IsConvertible(type) ? CopyRecordOut<VIDEOINFOHEADER>(type, target, withExtras) : VFW_E_INVALID_MEDIA_TYPE;
}

HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE& type, std::span<BYTE> target, bool withExtras)
{
    if (type.formattype != FORMAT_VideoInfo && !HasVideoInfo2Layout(type.formattype))
        return E_INVALIDARG;
    return CopyRecordOut<VIDEOINFOHEADER2>(type, target, withExtras);
}

HRESULT ConvertToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target, bool expandToAspect)
{
    if (!IsConvertible(source))
        return E_INVALIDARG;
    RETURN_IF_FAILED(target.Set(source));
    return ConvertMediaTypeToVideoInfo(target, expandToAspect);
}

HRESULT ConvertMediaTypeToVideoInfo(CMediaType& type, bool expandToAspect)
{
    if (!IsConvertible(type))
        return VFW_E_INVALID_MEDIA_TYPE;
    if (!type.pbFormat)
        return E_POINTER;
    if (HasFirstGeneration(type)) {
        type.SetFormatType(FORMAT_VideoInfo);
        return S_OK;
    }
    if (!GetBitmapInfoHeader(type))
        return E_INVALIDARG;

    auto info = MakeRecord<VIDEOINFOHEADER>(type);
    std::span extras = BehindHeader(type);
    if (type.formattype == FORMAT_MPEG2Video) {
        extras = FormatBlock(type).subspan(offsetof(MPEG2VIDEOINFO, dwSequenceHeader));
        info.bmiHeader.biSize = sizeof info.bmiHeader + extras.size();
    }
    const auto& original = *FormatAs<VIDEOINFOHEADER2>(type);
    if (expandToAspect && original.dwPictAspectRatioX != 0 && original.dwPictAspectRatioY != 0)
        ExpandFrame(info, {original.dwPictAspectRatioX, original.dwPictAspectRatioY});
    return ReplaceBlock(type, FORMAT_VideoInfo, info, extras);
}

HRESULT ConvertMediaTypeToVideoInfo2(CMediaType& type)
{
    if (type.formattype == FORMAT_VideoInfo2)
        return S_OK;
    if (!HasFirstGeneration(type) || !GetBitmapInfoHeader(type))
        return VFW_E_INVALID_MEDIA_TYPE;
    return ReplaceBlock(type, FORMAT_VideoInfo2, MakeRecord<VIDEOINFOHEADER2>(type), BehindHeader(type));
}

HRESULT SetPictureAspectRatio(CMediaType& type, DWORD x, DWORD y)
{
    if (HasVideoInfo2Layout(type.formattype) && !type.pbFormat)
        return E_POINTER;
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    if (!header)
        return VFW_E_INVALIDMEDIATYPE;

    if (!HasVideoInfo2Layout(type.formattype)) {
        if (AbsoluteHeight(*header) * x == std::int64_t{header->biWidth} * y)
            return S_OK;
        RETURN_IF_FAILED(ConvertMediaTypeToVideoInfo2(type));
    }
    auto& info = *FormatAs<VIDEOINFOHEADER2>(type);
    info.dwPictAspectRatioX = x;
    info.dwPictAspectRatioY = y;
    return S_OK;
}

} // namespace vorn
