/*
 * Builds uncompressed video media types and fits an output type to the aspect ratio of its input.
 * A new type starts as a frame geometry, becomes a VIDEOINFOHEADER with any masks or palette
 * behind it, and is converted to a VIDEOINFOHEADER2 at the end if the caller's type had that
 * format. For the aspect ratio, a VIDEOINFOHEADER2 output takes over the input's fields, while a
 * VIDEOINFOHEADER has no such fields and has its frame resized instead.
 */
#include "common/media/video_type.h"

#include "common/media/format_blocks.h"
#include "common/media/format_conversion.h"
#include "common/media/palette.h"
#include "dshow/hresult.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace vorn {
namespace {

using enum PixelFormatCode;

// 0, "unknown", where there is no frame time or the rate does not fit.
DWORD BitRate(LONG frameBytes, REFERENCE_TIME frameTime)
{
    if (frameTime <= 0)
        return 0;
    // Adding half the divisor rounds to the nearest. A frame of 460800 bytes every 400000 units of
    // 100 ns makes 92160000 bits a second.
    const std::int64_t rate = (frameBytes * (8 * kUnitsPerSecond) + frameTime / 2) / frameTime;
    return rate <= MAXDWORD ? static_cast<DWORD>(rate) : 0;
}

void SetFrame(VIDEOINFOHEADER& info, const FrameGeometry& geometry)
{
    // The height is negative for a top-down frame, but the rectangles need a positive one.
    info.rcSource = info.rcTarget = {0, 0, geometry.width, std::abs(geometry.height)};
    info.bmiHeader.biWidth = geometry.width;
    info.bmiHeader.biHeight = geometry.height;
    info.bmiHeader.biSizeImage = geometry.size;
}

VIDEOINFOHEADER DescribeVideo(const FrameGeometry& geometry, REFERENCE_TIME frameTime)
{
    VIDEOINFOHEADER info{};
    SetFrame(info, geometry);
    info.dwBitRate = BitRate(geometry.size, frameTime);
    info.AvgTimePerFrame = frameTime;
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = geometry.bits;
    info.bmiHeader.biCompression = geometry.compression;
    // Must agree with the palette that SetBlockWithColours appends: 256 entries for 8 bits, 16 for
    // 4. Colour masks are not counted here.
    info.bmiHeader.biClrUsed = geometry.bits <= kMaxPaletteBits ? 1u << geometry.bits : 0;
    return info;
}

HRESULT SetBlock(CMediaType& type, const VIDEOINFOHEADER& info, std::span<const std::byte> colours)
{
    // Header and colours share one block. The bitmap header is the last member of VIDEOINFOHEADER,
    // so colours placed right after the structure are where GetHeaderTail looks for them.
    BYTE* const block = type.AllocFormatBuffer(sizeof info + colours.size());
    if (!block)
        return E_OUTOFMEMORY;
    type.SetFormatType(FORMAT_VideoInfo);
    *FormatAs<VIDEOINFOHEADER>(type) = info;
    std::ranges::copy(colours, reinterpret_cast<std::byte*>(block) + sizeof info);
    return S_OK;
}

HRESULT SetBlockWithColours(CMediaType& type, const VIDEOINFOHEADER& info, PixelFormatCode code)
{
    if (code == Rgb555 || code == Rgb565)
        return SetBlock(type, info, std::as_bytes(std::span(code == Rgb555 ? kRgb555Masks : kRgb565Masks)));
    if (info.bmiHeader.biBitCount > kMaxPaletteBits)
        return SetBlock(type, info, {});
    // Grey1 needs no mention, because DefaultPalette makes the ramp for 1 bit in either case.
    const std::vector palette = DefaultPalette(info.bmiHeader.biBitCount, code == Grey8 || code == Grey4);
    return SetBlock(type, info, std::as_bytes(std::span(palette)));
}

bool IsInterlaced(const VIDEOINFOHEADER2& info)
{
    return info.dwInterlaceFlags & AMINTERLACE_IsInterlaced;
}

void CopyAspect(VIDEOINFOHEADER2& output, const VIDEOINFOHEADER2& input)
{
    output.dwInterlaceFlags = input.dwInterlaceFlags;
    output.dwCopyProtectFlags = input.dwCopyProtectFlags;
    output.dwControlFlags = input.dwControlFlags;
    output.dwReserved2 = input.dwReserved2;
    // With an interlaced input the output takes the flags but keeps its own aspect ratio.
    if (IsInterlaced(input))
        return;

    // An odd side that the output has cut to an even one must not make its pixels oblong.
    const auto term = [](DWORD given, std::int64_t side) {
        return static_cast<DWORD>(given == side + 1 ? side : given);
    };
    // An input ratio of 641:480 on an output 640 wide becomes 640:480, while 16:9 passes unchanged
    // at that size.
    output.dwPictAspectRatioX = term(input.dwPictAspectRatioX, output.bmiHeader.biWidth);
    output.dwPictAspectRatioY = term(input.dwPictAspectRatioY, AbsoluteHeight(output.bmiHeader));
}

HRESULT ResizeToAspect(CMediaType& output, const VIDEOINFOHEADER2& input)
{
    const SIZE frame{input.bmiHeader.biWidth, static_cast<LONG>(AbsoluteHeight(input.bmiHeader))};
    const SIZE display =
        ExpandToAspectRatio(ClipRectSize(input.rcSource, frame), {input.dwPictAspectRatioX, input.dwPictAspectRatioY});
    // The comparison is with the input's frame: when that is already shown at its own size, the
    // output needs no change.
    if (display.cx == frame.cx && display.cy == frame.cy)
        return S_OK;

    auto& info = *FormatAs<VIDEOINFOHEADER>(output);
    FrameGeometry geometry{};
    // The display size carries no row order, so the sign of the output's height is put back.
    // Interlaced frames are rounded up and others down to the format's multiples. The result goes
    // to a local first, so a failure leaves the output as it was.
    RETURN_IF_FAILED(GetFrameGeometry(GetPixelFormatCode(output), display.cx,
                                      info.bmiHeader.biHeight < 0 ? -display.cy : display.cy,
                                      IsInterlaced(input) ? Rounding::Up : Rounding::Down, geometry));
    SetFrame(info, geometry);
    output.SetSampleSize(geometry.size);
    return S_OK;
}

} // namespace

// The caller chooses the kind of header by setting formattype beforehand. The subtype is stored as
// given while sizes and colours follow the code, so the two must describe the same format.
HRESULT BuildVideoMediaType(CMediaType& type, REFGUID subtype, LONG width, LONG height, REFERENCE_TIME frameTime,
                            PixelFormatCode code)
{
    FrameGeometry geometry{};
    RETURN_IF_FAILED(GetFrameGeometry(code, width, height, Rounding::Down, geometry));
    // Read now, because SetBlock overwrites the format type with FORMAT_VideoInfo.
    const bool secondGeneration = type.formattype == FORMAT_VideoInfo2;
    if (!secondGeneration && type.formattype != FORMAT_VideoInfo)
        return VFW_E_TYPE_NOT_ACCEPTED;

    RETURN_IF_FAILED(SetBlockWithColours(type, DescribeVideo(geometry, frameTime), code));
    type.SetType(MEDIATYPE_Video);
    type.SetSubtype(subtype);
    type.SetTemporalCompression(false);
    type.SetSampleSize(geometry.size);
    // Comes last, when the type is complete, since the block is first built with the smaller
    // header.
    return secondGeneration ? ConvertMediaTypeToVideoInfo2(type) : S_OK;
}

HRESULT ApplyInputAspect(CMediaType& output, const AM_MEDIA_TYPE& input)
{
    // The aspect ratio is read from the larger header, so an input without a complete one is
    // refused.
    if (input.formattype != FORMAT_VideoInfo2 || input.cbFormat < sizeof(VIDEOINFOHEADER2))
        return E_UNEXPECTED;
    if (!input.pbFormat)
        return E_POINTER;
    const bool secondGeneration = output.formattype == FORMAT_VideoInfo2;
    // Also requires a bitmap header in the output, because both ways below read its size and write
    // to its block.
    if ((!secondGeneration && output.formattype != FORMAT_VideoInfo) || !GetBitmapInfoHeader(output))
        return VFW_E_INVALID_MEDIA_TYPE;

    if (!secondGeneration)
        return ResizeToAspect(output, *FormatAs<VIDEOINFOHEADER2>(input));
    CopyAspect(*FormatAs<VIDEOINFOHEADER2>(output), *FormatAs<VIDEOINFOHEADER2>(input));
    return S_OK;
}

} // namespace vorn
