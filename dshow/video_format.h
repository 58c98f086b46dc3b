// Finds the parts that all video format blocks have in common, and never looks outside a block.
#pragma once

#include "dshow/fourcc.h"
#include "dshow/media_type.h"

#include <amvideo.h>
#include <dvdmedia.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace vorn {

// The layout of FORMAT_VideoInfo, with a bitmap header that goes on to describe grey values.
inline constexpr GUID FORMAT_VGRYVideoInfo = {
    0x6b1f52d4, 0x93ac, 0x4e07, {0xb8, 0x5e, 0x2d, 0x71, 0xc4, 0x0a, 0xe9, 0x36}};
inline constexpr size_t kGreyVideoInfoSize = 144;

// The red, green and blue masks that follow a BI_BITFIELDS header.
inline constexpr size_t kColourMasksSize = 3 * sizeof(DWORD);

// What a frame time of 0 stands for: 30 frames a second.
inline constexpr REFERENCE_TIME kDefaultFrameTime = 333'333;

struct VideoFormatParts {
    RECT source;
    RECT target;
    REFERENCE_TIME frameTime;
    std::int64_t aspectX;
    std::int64_t aspectY;
    const BITMAPINFOHEADER* header;
};

bool IsVideoFormatType(REFGUID formatType);
// True for the format types whose block begins with a VIDEOINFOHEADER2.
bool HasVideoInfo2Layout(REFGUID formatType);

// Nothing for another format type, or a block that is too short.
BITMAPINFOHEADER* GetBitmapInfoHeader(const AM_MEDIA_TYPE& type);
std::optional<VideoFormatParts> GetVideoFormatParts(const AM_MEDIA_TYPE& type);
// The bitmap header and all that follows it in the block.
std::span<BYTE> GetBitmapInfoBytes(const AM_MEDIA_TYPE& type);

inline std::int64_t AbsoluteHeight(const BITMAPINFOHEADER& header)
{
    return std::abs(std::int64_t{header.biHeight});
}

// True when the picture's aspect ratio is that of its own width and height.
bool IsSameAspectRatio(const VIDEOINFOHEADER2& info);
bool IsSquarePixelVideoInfo2(const AM_MEDIA_TYPE& type);
bool IsSquarePixelVideo(const AM_MEDIA_TYPE& type);

// `target` becomes `source` with a VIDEOINFOHEADER. An MPEG-2 sequence header is not carried over.
bool CopyMediaTypeAsVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target);
// Writes the VIDEOINFOHEADER form of a VIDEOINFOHEADER2 block. False when either block is too short for it.
bool ConvertVideoInfo2Block(std::span<BYTE> target, std::span<const BYTE> source, bool withColourTable);

} // namespace vorn
