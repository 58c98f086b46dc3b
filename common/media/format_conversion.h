// Conversions between the two generations of video format blocks, VIDEOINFOHEADER and VIDEOINFOHEADER2.
#pragma once

#include "common/media/aspect_ratio.h"
#include "dshow/video_format.h"

namespace vorn {

// These write the record to the start of `target`. The extras are what the source has of a longer bitmap header, colour
// masks and a palette; a target that is too short for them is E_INVALIDARG.
HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE& type, std::span<BYTE> target, bool withExtras);
HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE& type, std::span<BYTE> target, bool withExtras);

// A VIDEOINFOHEADER has square pixels; `expandToAspect` grows the frame so that the picture keeps its shape. An MPEG-2
// sequence header becomes an extension of the bitmap header.
HRESULT ConvertToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target, bool expandToAspect);
HRESULT ConvertMediaTypeToVideoInfo(CMediaType& type, bool expandToAspect);
HRESULT ConvertMediaTypeToVideoInfo2(CMediaType& type);

// The type changes to a VIDEOINFOHEADER2 when its pixels are no longer square.
HRESULT SetPictureAspectRatio(CMediaType& type, DWORD x, DWORD y);

} // namespace vorn
