// Facts about Windows bitmaps that the pin, the converters and the compressors share.
#pragma once

#include "dshow/fourcc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace vorn {

using ByteSpan = std::span<const std::uint8_t>;

inline constexpr DWORD kYuy2 = FourCc("YUY2");
inline constexpr DWORD kUyvy = FourCc("UYVY");
inline constexpr DWORD kMotionJpeg = FourCc("MJPG");
inline constexpr DWORD kJpeg = FourCc("JPEG");
inline constexpr DWORD kLosslessJpeg = FourCc("Vjpg");

inline constexpr int kPaletteSize = 256;

inline bool IsPackedYuv(const BITMAPINFOHEADER& header)
{
    return header.biCompression == kYuy2 || header.biCompression == kUyvy;
}

// Rows are padded to whole 32-bit words.
inline std::size_t RowStride(const BITMAPINFOHEADER& header)
{
    return (std::size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
}

inline std::size_t ImageSize(const BITMAPINFOHEADER& header)
{
    return RowStride(header) * std::abs(header.biHeight);
}

enum class PaletteKind {
    Colour,
    GreyRamp, // every index is its own grey value
    Grey,
};

// A missing table, or one that was left blank, stands for the grey ramp.
PaletteKind ClassifyPalette(std::span<const RGBQUAD> colours);

} // namespace vorn
