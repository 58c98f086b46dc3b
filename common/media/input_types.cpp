#include "common/media/input_types.h"

#include "common/media/palette.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vorn {
namespace {

struct VideoRule {
    AcceptedVideo bit;
    GUID subtype;
    int bits;
    // With no masks and no plain form, the compression is not looked at: the subtype tells it.
    bool plainRgb = false;
    const ColourMasks* masks = nullptr;
    SIZE multiples = {1, 1};
};

const VideoRule kVideoRules[] = {
    {kAcceptRgb32, MEDIASUBTYPE_RGB32, 32, true, &kRgb32Masks},
    {kAcceptRgb32, MEDIASUBTYPE_ARGB32, 32, true, &kRgb32Masks},
    {kAcceptRgb24, MEDIASUBTYPE_RGB24, 24, true},
    {kAcceptRgb8, MEDIASUBTYPE_RGB8, 8, true},
    {kAcceptGreyRgb8, MEDIASUBTYPE_RGB8, 8, true},
    {kAcceptRgb565, MEDIASUBTYPE_RGB565, 16, false, &kRgb565Masks},
    {kAcceptRgb555, MEDIASUBTYPE_RGB555, 16, true, &kRgb555Masks},
    {kAcceptRgb555, MEDIASUBTYPE_ARGB1555, 16, true, &kRgb555Masks},
    {.bit = kAcceptYuy2, .subtype = FourCcSubtype("YUY2"), .bits = 16, .multiples = {2, 1}},
    {.bit = kAcceptUyvy, .subtype = FourCcSubtype("UYVY"), .bits = 16, .multiples = {2, 1}},
    {.bit = kAcceptYuyv, .subtype = FourCcSubtype("YUYV"), .bits = 16, .multiples = {2, 1}},
    {.bit = kAcceptYv12, .subtype = FourCcSubtype("YV12"), .bits = 12, .multiples = {2, 2}},
    {kAcceptIyu2, FourCcSubtype("IYU2"), 24},
    {kAcceptGrey12, FourCcSubtype(kFourCcGrey), 12},
    {kAcceptGrey16, FourCcSubtype(kFourCcGrey), 16},
};

bool HasMasks(const AM_MEDIA_TYPE& type, const ColourMasks& masks)
{
    // The longer bitmap headers keep the masks at this place too, as fields of their own.
    const std::span behind = GetBitmapInfoBytes(type).subspan(sizeof(BITMAPINFOHEADER));
    return behind.size() >= sizeof masks && std::memcmp(behind.data(), masks.data(), sizeof masks) == 0;
}

bool HasCompressionOf(const VideoRule& rule, const AM_MEDIA_TYPE& type)
{
    const DWORD compression = GetBitmapInfoHeader(type)->biCompression;
    if (rule.masks && compression == BI_BITFIELDS)
        return HasMasks(type, *rule.masks);
    return rule.plainRgb ? compression == BI_RGB : !rule.masks;
}

bool Meets(const VideoRule& rule, const AM_MEDIA_TYPE& type)
{
    const BITMAPINFOHEADER& header = *GetBitmapInfoHeader(type);
    return type.subtype == rule.subtype && header.biBitCount == rule.bits && HasCompressionOf(rule, type) &&
           header.biWidth % rule.multiples.cx == 0 && header.biHeight % rule.multiples.cy == 0 &&
           (rule.bit != kAcceptGreyRgb8 || IsGrayPaletteMediaType(type));
}

bool IsOfKind(REFGUID formatType, FormatKind kind)
{
    return (formatType == FORMAT_VideoInfo && kind != FormatKind::VideoInfo2) ||
           (formatType == FORMAT_VideoInfo2 && kind != FormatKind::VideoInfo);
}

} // namespace

HRESULT CheckVideoInputType(const AM_MEDIA_TYPE& type, unsigned accepted, FormatKind kind)
{
    if (!IsOfKind(type.formattype, kind) || !(accepted & kAcceptAllVideo) || type.majortype != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!GetBitmapInfoHeader(type))
        return VFW_E_INVALID_MEDIA_TYPE;
    const auto accepts = [&](const VideoRule& rule) { return accepted & rule.bit && Meets(rule, type); };
    return std::ranges::any_of(kVideoRules, accepts) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CheckAudioInputType(const AM_MEDIA_TYPE& type, unsigned accepted)
{
    const auto* format = FormatAs<WAVEFORMATEX>(type);
    if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx || !format)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool pcm = (type.subtype == MEDIASUBTYPE_PCM || type.subtype == MEDIASUBTYPE_WAVE) &&
                     format->wFormatTag == WAVE_FORMAT_PCM;
    return accepted & kAcceptAnyAudio || (accepted & kAcceptPcm && pcm) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

GuidFamily GetGuidFamily(REFGUID guid)
{
    if (guid == FourCcSubtype(guid.Data1))
        return GuidFamily::FourCc;
    const std::string_view bytes(reinterpret_cast<const char*>(&guid), sizeof guid);
    return bytes.ends_with("ISOMEDIATYPE") ? GuidFamily::IsoMedia : GuidFamily::Other;
}

} // namespace vorn
