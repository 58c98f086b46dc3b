// Tests with which a filter accepts or refuses the media types offered to its input.
#pragma once

#include "dshow/media_type.h"

namespace vorn {

enum AcceptedVideo : unsigned {
    kAcceptGreyRgb8 = 0x0001,
    kAcceptRgb8 = 0x0002,
    kAcceptRgb555 = 0x0004,
    kAcceptRgb565 = 0x0008,
    kAcceptRgb24 = 0x0010,
    kAcceptRgb32 = 0x0020,
    kAcceptYuy2 = 0x0040,
    kAcceptUyvy = 0x0080,
    kAcceptYv12 = 0x0100,
    kAcceptGrey12 = 0x0200,
    kAcceptGrey16 = 0x0400,
    kAcceptYuyv = 0x0800,
    kAcceptIyu2 = 0x1000,
    kAcceptAllVideo = 0x1FFF,
};

enum AcceptedAudio : unsigned {
    kAcceptAnyAudio = 0x10000,
    kAcceptPcm = 0x20000,
};

enum class FormatKind {
    VideoInfo,
    VideoInfo2,
    Either,
};

// S_OK, VFW_E_TYPE_NOT_ACCEPTED, or VFW_E_INVALID_MEDIA_TYPE for video without a bitmap header.
HRESULT CheckVideoInputType(const AM_MEDIA_TYPE& type, unsigned accepted, FormatKind kind);
HRESULT CheckAudioInputType(const AM_MEDIA_TYPE& type, unsigned accepted);

// What the first four bytes of a subtype mean, as its other twelve tell.
enum class GuidFamily {
    FourCc,
    IsoMedia,
    Other,
};

GuidFamily GetGuidFamily(REFGUID guid);

inline bool IsEqualGuid(REFGUID a, REFGUID b)
{
    return a == b;
}

inline bool IsNullGuid(const GUID* guid)
{
    return !guid || IsEqualGuid(*guid, GUID_NULL);
}

} // namespace vorn
