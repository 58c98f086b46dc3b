/*
 * Maps media subtypes to pixel format codes and works out row and frame sizes from one table of
 * layouts. A media type leads through its subtype to the first matching row, and formats that
 * share a subtype are then told apart by their palette or bit count. Sizes start from a code: the
 * sides are rounded to the format's multiples, the width gives the row length, and rows and chroma
 * add up to the frame. The sums are done in 64 bits and compared with MAXLONG before they are
 * stored in a LONG.
 */
#include "common/media/pixel_format.h"

#include "common/media/format_blocks.h"
#include "common/media/palette.h"
#include "dshow/hresult.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace vorn {
namespace {

using enum PixelFormatCode;

struct PixelFormat {
    PixelFormatCode code;
    GUID subtype;
    PixelFormatBits layout;
    SIZE multiples = {1, 1};
};

constexpr PixelFormat Packed(PixelFormatCode code, const char (&name)[5], int bits, LONG pixelsInGroup = 1)
{
    // Only the width is restricted, because the pixels of a group share their chroma within one
    // row: a YUY2 width must be even, while its height is free.
    return {code, FourCcSubtype(name), {bits, FourCc(name), false}, {pixelsInGroup, 1}};
}

constexpr PixelFormat Planar(PixelFormatCode code, const char (&name)[5], int bits, LONG chromaStep = 2)
{
    return {code, FourCcSubtype(name), {bits, FourCc(name), true}, {chromaStep, chromaStep}};
}

// The order matters where two rows share a subtype. CodeOfSubtype finds the first, and
// GetPixelFormatCode has cases for Grey8, Grey4, Grey1 and Grey12 but not for their twins, so
// swapping a pair would bypass the test of the palette or bit count.
const PixelFormat kFormats[] = {
    {Rgb32, MEDIASUBTYPE_RGB32, {32, BI_RGB, false}},
    {Argb32, MEDIASUBTYPE_ARGB32, {32, BI_RGB, false}},
    {Rgb24, MEDIASUBTYPE_RGB24, {24, BI_RGB, false}},
    {Rgb555, MEDIASUBTYPE_RGB555, {16, BI_BITFIELDS, false}},
    {Rgb565, MEDIASUBTYPE_RGB565, {16, BI_BITFIELDS, false}},
    {Grey8, MEDIASUBTYPE_RGB8, {8, BI_RGB, false}},
    {Palette8, MEDIASUBTYPE_RGB8, {8, BI_RGB, false}},
    {Grey4, MEDIASUBTYPE_RGB4, {4, BI_RGB, false}},
    {Palette4, MEDIASUBTYPE_RGB4, {4, BI_RGB, false}},
    {Grey1, MEDIASUBTYPE_RGB1, {1, BI_RGB, false}},
    {Palette1, MEDIASUBTYPE_RGB1, {1, BI_RGB, false}},
    Packed(Grey12, "VGRY", 12),
    Packed(Grey16, "VGRY", 16),
    Packed(Yuy2, "YUY2", 16, 2),
    Packed(Uyvy, "UYVY", 16, 2),
    Planar(Yv12, "YV12", 12),
    Packed(Yvyu, "YVYU", 16, 2),
    Packed(Iyu2, "IYU2", 24),
    Packed(Iyu1, "IYU1", 12, 4),
    Packed(Y41p, "Y41P", 12, 8),
    Planar(Yvu9, "YVU9", 9, 4),
    Packed(Iy41, "IY41", 12, 8),
    Packed(Iuyv, "IUYV", 16, 2),
    Planar(I420, "I420", 12),
    Planar(Iyuv, "IYUV", 12),
    Packed(V210, "V210", 22, 6),
    Planar(Nv12, "NV12", 12),
    {Y800, FourCcSubtype("Y800"), {8, BI_RGB, false}},
    Planar(P010, "P010", 24),
};

const PixelFormat* FindFormat(PixelFormatCode code)
{
    const auto* format = std::ranges::find(kFormats, code, &PixelFormat::code);
    return format != std::end(kFormats) ? format : nullptr;
}

// Of two formats that share a subtype, the first.
PixelFormatCode CodeOfSubtype(REFGUID subtype)
{
    // The lower-case name makes a different GUID from the one in the table, so it needs its own
    // test.
    if (subtype == FourCcSubtype("v210"))
        return V210;
    const auto* format = std::ranges::find(kFormats, subtype, &PixelFormat::subtype);
    return format != std::end(kFormats) ? format->code : Unknown;
}

PixelFormatCode DeepGreyCode(const AM_MEDIA_TYPE& type)
{
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    // The header and the colours it declares must fit the format block. The sum is made in 64
    // bits, so a huge biClrUsed cannot wrap round and pass.
    if (!header ||
        header->biSize + std::uint64_t{header->biClrUsed} * sizeof(RGBQUAD) > GetBitmapInfoBytes(type).size())
        return Unknown;
    if (header->biBitCount == 12)
        return Grey12;
    return header->biBitCount == 16 ? Grey16 : Unknown;
}

std::int64_t RoundTo(std::int64_t value, std::int64_t multiple, Rounding rounding)
{
    // With 5 and a multiple of 4, Down gives 4 and Up gives (5 + 3) / 4 * 4 = 8.
    return (rounding == Rounding::Up ? value + multiple - 1 : value) / multiple * multiple;
}

} // namespace

PixelFormatCode GetPixelFormatCode(const AM_MEDIA_TYPE& type)
{
    switch (const PixelFormatCode code = CodeOfSubtype(type.subtype)) {
    case Grey8:
        return IsGrayPaletteMediaType(type) ? Grey8 : Palette8;
    case Grey4:
        return IsGrayPaletteMediaType(type) ? Grey4 : Palette4;
    case Grey1:
        return IsGrayPaletteMediaType(type) ? Grey1 : Palette1;
    // The code stands for the shared subtype at this point; the header's bit count picks 12 or 16,
    // and any other count gives Unknown.
    case Grey12:
        return DeepGreyCode(type);
    default:
        return code;
    }
}

HRESULT GetPixelFormatBits(PixelFormatCode code, PixelFormatBits& bits)
{
    const PixelFormat* format = FindFormat(code);
    return format ? StoreResult(&bits, format->layout) : VFW_E_INVALID_MEDIA_TYPE;
}

const GUID& GetPixelFormatSubtype(PixelFormatCode code)
{
    const PixelFormat* format = FindFormat(code);
    return format ? format->subtype : GUID_NULL;
}

SIZE GetSamplingMultiples(PixelFormatCode code)
{
    const PixelFormat* format = FindFormat(code);
    return format ? format->multiples : SIZE{1, 1};
}

bool IsBottomUpRgb(const AM_MEDIA_TYPE& type)
{
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    // Relies on the order of the enumerators: the RGB and palette codes run up to Palette1, and
    // Unknown comes last. The plain subtype lookup is enough, as both twins of a pair lie in that
    // range. A positive biHeight means that the bottom row is stored first.
    return CodeOfSubtype(type.subtype) <= Palette1 && header && header->biHeight > 0;
}

// The bits matter only for packed formats other than V210. For V210, 1280 pixels make 214 groups
// or 3424 bytes, which alignment raises to 3456.
std::int64_t GetStride(PixelFormatCode code, std::int64_t width, int bits, bool planar)
{
    // Each P010 luma sample takes two bytes. The 24 bits in the table also count the chroma, so
    // they cannot give the row length.
    if (code == P010)
        return 2 * width;
    // This is the luma row, at one byte a pixel; GetStrideAndSize adds the chroma.
    if (planar)
        return width;
    // Six pixels take 16 bytes, and rows are aligned to 128.
    if (code == V210)
        return RoundTo((width + 5) / 6 * 16, 128, Rounding::Up);
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, rounded up to 128, so the
    // row takes 16 bytes.
    return RoundTo(bits * width, 32, Rounding::Up) / 8;
}

std::int64_t GetStride(const BITMAPINFOHEADER& header)
{
    // A biCompression that names no format in the table gives Unknown, and the row length then
    // follows from the width and biBitCount alone.
    const PixelFormatCode code = CodeOfSubtype(FourCcSubtype(header.biCompression));
    const PixelFormat* format = FindFormat(code);
    return GetStride(code, header.biWidth, header.biBitCount, format && format->layout.planar);
}

HRESULT GetStrideAndSize(PixelFormatCode code, LONG width, LONG height, LONG* stride, LONG* size)
{
    if (!stride)
        return E_POINTER;
    PixelFormatBits layout{};
    RETURN_IF_FAILED(GetPixelFormatBits(code, layout));
    const std::int64_t rowBytes = GetStride(code, width, layout.bits, layout.planar);
    if (width < 0 || rowBytes > MAXLONG)
        return E_INVALIDARG;

    // Widened before abs, because the lowest LONG has no positive counterpart of its own size.
    const std::int64_t rows = std::abs(std::int64_t{height});
    // For a 640 by 480 I420 frame the luma is 307200 bytes and the chroma 320 * 480 = 153600,
    // together 460800.
    const std::int64_t chromaBytes = layout.planar ? (rowBytes + 1) / 2 * RoundTo(rows, 2, Rounding::Down) : 0;
    const std::int64_t frameBytes = rows * rowBytes + chromaBytes;
    // The sum cannot overflow 64 bits, since the row length is at most MAXLONG and the rows at
    // most 2^31. Neither output is written before this test passes.
    if (frameBytes > MAXLONG)
        return E_INVALIDARG;
    *stride = static_cast<LONG>(rowBytes);
    if (size)
        *size = static_cast<LONG>(frameBytes);
    return S_OK;
}

HRESULT GetFrameGeometry(PixelFormatCode code, LONG width, LONG height, Rounding rounding, FrameGeometry& geometry)
{
    const PixelFormat* format = FindFormat(code);
    if (!format)
        return E_INVALIDARG;
    const std::int64_t columns = RoundTo(width, format->multiples.cx, rounding);
    const std::int64_t rows = RoundTo(std::abs(std::int64_t{height}), format->multiples.cy, rounding);
    // Rounding down can leave nothing, as when a YUY2 width of 1 becomes 0, and rounding up can
    // pass MAXLONG.
    if (columns <= 0 || rows == 0 || std::max(columns, rows) > MAXLONG)
        return E_INVALIDARG;

    geometry.width = static_cast<LONG>(columns);
    geometry.height = static_cast<LONG>(height < 0 ? -rows : rows);
    geometry.bits = format->layout.bits;
    geometry.compression = format->layout.compression;
    // If this fails, the fields set above stay written, so callers must not use the geometry after
    // a failure.
    return GetStrideAndSize(code, geometry.width, geometry.height, &geometry.stride, &geometry.size);
}

HRESULT GetFrameSize(const AM_MEDIA_TYPE& type, LONG& size)
{
    VideoDimensions dimensions{};
    RETURN_IF_FAILED(GetVideoDimensions(type, dimensions));
    const PixelFormatCode code = GetPixelFormatCode(type);
    if (code == Unknown)
        return VFW_E_INVALID_MEDIA_TYPE;
    FrameGeometry geometry{};
    // Rounded up so that no pixel lacks room: a YUY2 frame 5 pixels wide is measured as 6.
    RETURN_IF_FAILED(GetFrameGeometry(code, dimensions.width, dimensions.height, Rounding::Up, geometry));
    size = geometry.size;
    return S_OK;
}

} // namespace vorn
