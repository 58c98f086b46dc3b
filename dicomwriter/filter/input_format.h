// What a media type says about the input, checked once so that nothing behind the pin reads a format block.
#pragma once

#include "dicomwriter/filter/bitmap.h"
#include "dicomwriter/streams/parsers/stream_kind.h"

#include <strmif.h>

#include <variant>
#include <vector>

namespace vorn {

enum class PixelLayout {
    Rgb24,
    Palette8,
    Grey16,
    Yuy2,
    Uyvy,
    Jpeg,
    LosslessJpeg,
};

// How the values of 16-bit grey input are to be read.
struct GreyDescription {
    int lowBit = 0;
    int highBit = 15;
    int smallestValue = 0;
    int largestValue = 0;
    int windowCentre = 0;
    int windowWidth = 0;
    double rescaleIntercept = 0;
    double rescaleSlope = 1;

    int BitsStored() const { return highBit - lowBit + 1; }
};

struct VideoFormat {
    PixelLayout layout = PixelLayout::Rgb24;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours; // the palette of Palette8, or the look-up table that Grey16 may have
    GreyDescription grey;
    std::int64_t frameMilliseconds = 0; // 0 when the type gives no rate

    int Width() const { return header.biWidth; }
    int Height() const { return std::abs(header.biHeight); }
    bool IsCompressed() const { return layout == PixelLayout::Jpeg || layout == PixelLayout::LosslessJpeg; }

    // The bytes are indices that mean nothing without the palette.
    bool NeedsPalette() const
    {
        return layout == PixelLayout::Palette8 && ClassifyPalette(colours) != PaletteKind::GreyRamp;
    }
};

using InputFormat = std::variant<VideoFormat, StreamKind>;

inline constexpr REFERENCE_TIME kUnitsPerMillisecond = 10'000;

// E_INVALIDARG for a type that the writer does not take, E_FAIL for a video type without a format block.
HRESULT ReadInputFormat(const AM_MEDIA_TYPE& type, InputFormat& format);

} // namespace vorn
