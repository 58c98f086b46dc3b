/*
 * Finds, checks, copies and generates the colour tables that sit behind a BITMAPINFOHEADER. The
 * work runs on a span over the header and what follows it: biSize gives the start of the tail, and
 * the tail's length in whole RGBQUADs bounds how many entries may be read or written. The
 * functions for media types take that span from the type's format block and then use the same
 * helpers. A header that does not fit yields an empty span, which callers meet as a null pointer
 * or as room for no entries.
 */
#include "common/media/palette.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr DWORD kMaxPaletteEntries = 1 << kMaxPaletteBits;

constexpr RGBQUAD Colour(int red, int green, int blue)
{
    // RGBQUAD stores blue first, so the arguments are turned round here.
    return {BYTE(blue), BYTE(green), BYTE(red), 0};
}

constexpr RGBQUAD kSixteenColours[] = {
    Colour(0, 0, 0),       Colour(128, 0, 0),   Colour(0, 128, 0),   Colour(128, 128, 0),
    Colour(0, 0, 128),     Colour(128, 0, 128), Colour(0, 128, 128), Colour(128, 128, 128),
    Colour(192, 192, 192), Colour(255, 0, 0),   Colour(0, 255, 0),   Colour(255, 255, 0),
    Colour(0, 0, 255),     Colour(255, 0, 255), Colour(0, 255, 255), Colour(255, 255, 255),
};

// Three bits of red, three of green and two of blue.
RGBQUAD Colour332(int index)
{
    // Three bits reach 7 and two bits reach 3, so the steps are 255/7, rounded by MulDiv, and 85.
    // Index 100 splits into red 3, green 1 and blue 0, which gives the levels 109, 36 and 0.
    const auto ofSeven = [](int level) { return MulDiv(level, 255, 7); };
    return Colour(ofSeven(index / 32), ofSeven(index / 4 % 8), index % 4 * 85);
}

int RampLevel(size_t index, size_t count)
{
    // Needs a count of at least 2, since it divides by count - 1. With 16 entries the levels are
    // 17 apart; with 256 the level equals the index.
    return static_cast<int>(index * 255 / (count - 1));
}

BITMAPINFOHEADER* HeaderOf(std::span<BYTE> bitmapInfo)
{
    return bitmapInfo.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<BITMAPINFOHEADER*>(bitmapInfo.data())
                                                         : nullptr;
}

std::span<RGBQUAD> RoomForEntries(std::span<BYTE> bitmapInfo)
{
    const std::span tail = GetHeaderTail(bitmapInfo);
    return {reinterpret_cast<RGBQUAD*>(tail.data()), tail.size() / sizeof(RGBQUAD)};
}

} // namespace

std::uint64_t GetPaletteEntryCount(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed >= 1 && header.biClrUsed <= kMaxPaletteEntries)
        return header.biClrUsed;
    // The cap keeps the shift defined for any bit count, and 64 bits are needed to hold the result
    // for 32.
    return std::uint64_t{1} << std::min<int>(header.biBitCount, 32);
}

std::span<BYTE> GetHeaderTail(std::span<BYTE> bitmapInfo)
{
    const BITMAPINFOHEADER* header = HeaderOf(bitmapInfo);
    // A biSize smaller than the structure would start the tail inside the header, and one beyond
    // the bytes would make subspan undefined.
    if (!header || header->biSize < sizeof *header || header->biSize > bitmapInfo.size())
        return {};
    return bitmapInfo.subspan(header->biSize);
}

RGBQUAD* GetPalettePointer(const AM_MEDIA_TYPE& type)
{
    if (type.formattype != FORMAT_VideoInfo && type.formattype != FORMAT_VideoInfo2)
        return nullptr;
    return RoomForEntries(GetBitmapInfoBytes(type)).data();
}

bool HasPaletteRoom(const AM_MEDIA_TYPE& type)
{
    return GetPalettePointer(type) &&
           RoomForEntries(GetBitmapInfoBytes(type)).size() >= GetPaletteEntryCount(*GetBitmapInfoHeader(type));
}

HRESULT CopyPalette(std::span<BYTE> targetInfo, std::span<BYTE> sourceInfo)
{
    const BITMAPINFOHEADER* header = HeaderOf(sourceInfo);
    if (!header)
        return E_INVALIDARG;
    if (header->biBitCount > kMaxPaletteBits)
        return S_OK;

    const std::span source = RoomForEntries(sourceInfo);
    const std::span target = RoomForEntries(targetInfo);
    const std::uint64_t count = GetPaletteEntryCount(*header);
    // The count is at least 1, so a target without a usable header has too little room and fails
    // here. That is why HeaderOf(targetInfo) cannot be null below.
    if (count > source.size() || count > target.size())
        return E_INVALIDARG;
    std::copy_n(source.data(), count, target.data());
    HeaderOf(targetInfo)->biClrUsed = static_cast<DWORD>(count);
    return S_OK;
}

HRESULT CopyPaletteBetweenTypes(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source)
{
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(target);
    if (!header || !HasPaletteRoom(source) || header->biBitCount != GetBitmapInfoHeader(source)->biBitCount)
        return E_INVALIDARG;
    return CopyPalette(GetBitmapInfoBytes(target), GetBitmapInfoBytes(source));
}

bool IsGrayPalette(std::span<const RGBQUAD> entries)
{
    constexpr int kTolerance = 2;
    for (size_t index = 0; index < entries.size(); ++index) {
        const RGBQUAD& entry = entries[index];
        if (entry.rgbBlue != entry.rgbGreen || entry.rgbBlue != entry.rgbRed)
            return false;
        // A single entry has no ramp to follow, and RampLevel would divide by zero for it, so
        // equal components are enough.
        if (entries.size() > 1 && std::abs(entry.rgbBlue - RampLevel(index, entries.size())) > kTolerance)
            return false;
    }
    return !entries.empty();
}

bool IsGrayPaletteMediaType(const AM_MEDIA_TYPE& type)
{
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(type);
    if (!header || header->biBitCount > kMaxPaletteBits)
        return false;
    const std::span entries = RoomForEntries(GetBitmapInfoBytes(type));
    // The smaller of this count and the entries present is tested; with no entries at all the
    // answer is false.
    const size_t count = header->biClrUsed != 0 ? header->biClrUsed : 1u << header->biBitCount;
    return IsGrayPalette(entries.first(std::min(count, entries.size())));
}

std::vector<RGBQUAD> DefaultPalette(int bits, bool grey)
{
    // Needs at least 1 bit, for a palette of one entry would make RampLevel divide by zero.
    std::vector<RGBQUAD> palette(size_t{1} << bits);
    for (int index = 0; index < std::ssize(palette); ++index) {
        const int level = RampLevel(index, palette.size());
        if (grey || bits == 1)
            palette[index] = Colour(level, level, level);
        else
            palette[index] = bits == 4 ? kSixteenColours[index] : Colour332(index);
    }
    return palette;
}

} // namespace vorn
