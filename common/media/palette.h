// The palettes and colour masks that follow bitmap headers. "Bitmap info" is a header with the rest of its block.
#pragma once

#include "dshow/video_format.h"

#include <array>
#include <vector>

namespace vorn {

inline constexpr int kMaxPaletteBits = 8;

// Red, green and blue.
using ColourMasks = std::array<DWORD, 3>;
inline constexpr ColourMasks kRgb555Masks = {0x7C00, 0x03E0, 0x001F};
inline constexpr ColourMasks kRgb565Masks = {0xF800, 0x07E0, 0x001F};
inline constexpr ColourMasks kRgb32Masks = {0xFF0000, 0x00FF00, 0x0000FF};

// biClrUsed when that is a possible count, else all that the bit count can address.
std::uint64_t GetPaletteEntryCount(const BITMAPINFOHEADER& header);

// What follows the header: its palette or colour masks. Empty when the header does not end inside the bytes.
std::span<BYTE> GetHeaderTail(std::span<BYTE> bitmapInfo);

// For FORMAT_VideoInfo and FORMAT_VideoInfo2: where the palette starts (else null), and whether all of it is there.
RGBQUAD* GetPalettePointer(const AM_MEDIA_TYPE& type);
bool HasPaletteRoom(const AM_MEDIA_TYPE& type);

// Deeper bitmaps have no palette to copy. E_INVALIDARG when it does not fit either side.
HRESULT CopyPalette(std::span<BYTE> targetInfo, std::span<BYTE> sourceInfo);
HRESULT CopyPaletteBetweenTypes(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);

// True for an even ramp from black to white, give or take rounding.
bool IsGrayPalette(std::span<const RGBQUAD> entries);
bool IsGrayPaletteMediaType(const AM_MEDIA_TYPE& type);

// The grey ramp, or the usual colours, of 1, 4 or 8 bits.
std::vector<RGBQUAD> DefaultPalette(int bits, bool grey);

} // namespace vorn
