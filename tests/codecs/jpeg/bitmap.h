// A picture laid out as the JPEG codec takes and gives it.
#pragma once

#include "codecs/jpeg/core/rect.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/jpeg.h"
#include "tests/support/image.h"

namespace vorn::test {

struct JpegBitmap {
    // Rows run from the top unless the height is positive. Every byte starts as `fill`.
    JpegBitmap(int width, int height, int bitsPerPixel, std::uint8_t fill = 0);

    // Top-down, by default at the depth that the picture's channels and bits make.
    explicit JpegBitmap(const Image& image, int bitsPerPixel = 0);

    // `bits` is the depth of a sample, where that is less than its room.
    Image ToImage(int bits = 0) const;

    std::vector<std::uint8_t*> Rows();
    std::vector<const std::uint8_t*> Rows() const;

    // Throws when the encoder fails.
    Bytes Encode(int format, int quality, std::uint32_t options = 0, const jpeg::JpegEncodeTuning& tuning = {}) const;

    int Decode(std::span<const std::uint8_t> stream, std::uint32_t options = 0, int format = jpeg::kFormatDetect,
               const jpeg::JpegRawFormat* rawFormat = nullptr);

    jpeg::BitmapHeader header;
    Bytes pixels;
};

// A binary PGM or PPM file, top-down; 8-bit files are read straight into the rows, as a program that times its
// whole run wants.
JpegBitmap ReadPnmBitmap(const Path& path);

// The same the other way: 8-bit bitmaps are written straight from the rows, deeper ones with `bits` to a sample.
void WritePnmBitmap(const Path& path, const JpegBitmap& bitmap, int bits = 0);

// The pixels of a part of a picture.
Image Crop(const Image& image, const jpeg::Rect& part);

} // namespace vorn::test
