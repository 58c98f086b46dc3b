// The uncompressed pixel formats: how a media type names them, and how large their rows and frames are.
#pragma once

#include "dshow/video_format.h"

namespace vorn {

enum class PixelFormatCode {
    Rgb32,
    Argb32,
    Rgb24,
    Rgb555,
    Rgb565,
    Grey8,
    Palette8,
    Grey4,
    Palette4,
    Grey1,
    Palette1,
    Grey12,
    Grey16,
    Yuy2,
    Uyvy,
    Yv12,
    Yvyu,
    Iyu2,
    Iyu1,
    Y41p,
    Yvu9,
    Iy41,
    Iuyv,
    I420,
    Iyuv,
    V210,
    Nv12,
    Y800,
    P010,
    Unknown,
};

struct PixelFormatBits {
    int bits;
    DWORD compression;
    bool planar;
};

struct FrameGeometry {
    LONG width;
    LONG height; // with the sign that it was given
    LONG stride;
    LONG size;
    int bits;
    DWORD compression;
};

enum class Rounding {
    Down,
    Up,
};

PixelFormatCode GetPixelFormatCode(const AM_MEDIA_TYPE& type);
HRESULT GetPixelFormatBits(PixelFormatCode code, PixelFormatBits& bits);
// The null GUID for Unknown.
const GUID& GetPixelFormatSubtype(PixelFormatCode code);
// What the width and the height of a frame must be multiples of.
SIZE GetSamplingMultiples(PixelFormatCode code);
bool IsBottomUpRgb(const AM_MEDIA_TYPE& type);

std::int64_t GetStride(PixelFormatCode code, std::int64_t width, int bits, bool planar);
// The stride that a header describes, whatever the subtype says.
std::int64_t GetStride(const BITMAPINFOHEADER& header);

// These answer E_INVALIDARG for a negative width, and for a frame whose size does not fit a LONG.
HRESULT GetStrideAndSize(PixelFormatCode code, LONG width, LONG height, LONG* stride, LONG* size = nullptr);
HRESULT GetFrameGeometry(PixelFormatCode code, LONG width, LONG height, Rounding rounding, FrameGeometry& geometry);
HRESULT GetFrameSize(const AM_MEDIA_TYPE& type, LONG& size);

} // namespace vorn
