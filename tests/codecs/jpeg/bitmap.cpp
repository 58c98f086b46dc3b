/*
 * Moves pictures between three forms: an Image with one value to a sample, a bitmap with packed
 * rows as the JPEG codec uses it, and PGM or PPM files. FieldOf gives the place of a sample in its
 * row, and both directions of the conversion use it, so packing and unpacking agree. Rows turns
 * the sign of the header's height into row pointers that start at the top of the picture, which
 * lets the other code ignore the storage order. Files with 8-bit samples skip the Image and are
 * copied row by row or in one piece.
 */
#include "tests/codecs/jpeg/bitmap.h"

#include "codecs/jpeg/core/row_table.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vorn::test {
namespace {

// Where a sample lies in its row, in bits from the lowest of the first byte.
struct Field {
    int first;
    int size;
};

Field FieldOf(int bitsPerPixel, int x, int channel)
{
    // Up to 16 bits a pixel is one sample, packed without gaps: at 12 bits, pixel 3 starts at bit
    // 36, the upper half of byte 4. Above that a pixel holds bytes in the order B, G, R: at 24
    // bits, the red of pixel 1 starts at 24 + 16 = bit 40, which is byte 5.
    if (bitsPerPixel <= 16)
        return {x * bitsPerPixel, bitsPerPixel};
    return {x * bitsPerPixel + 8 * (2 - channel), 8};
}

template <class Visit>
void ForEachSample(const Image& image, Visit visit)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int channel = 0; channel < image.channels; ++channel)
                visit(x, y, channel);
        }
    }
}

// The template serves both const and mutable pixels. A positive height means bottom-up storage,
// and that flag is passed on so that index 0 is the top row either way.
template <class Byte>
std::vector<Byte*> RowsOf(Byte* pixels, const jpeg::BitmapHeader& header)
{
    return jpeg::JpegBuildRowPointers(pixels, std::abs(header.biHeight),
                                      jpeg::BitmapStride(header.biWidth, header.biBitCount), header.biHeight > 0);
}

} // namespace

JpegBitmap::JpegBitmap(int width, int height, int bitsPerPixel, std::uint8_t fill)
    : header{.biWidth = width, .biHeight = height, .biBitCount = static_cast<std::uint16_t>(bitsPerPixel)},
      pixels(jpeg::BitmapStride(width, bitsPerPixel) * std::abs(height), fill)
{}

JpegBitmap::JpegBitmap(const Image& image, int bitsPerPixel)
    : JpegBitmap(image.width, -image.height, bitsPerPixel != 0 ? bitsPerPixel : image.channels * image.bits)
{
    // Samples are merged with OR because neighbours can share a byte, so this relies on the pixels
    // having been filled with 0.
    const std::vector<std::uint8_t*> rows = Rows();
    ForEachSample(image, [&](int x, int y, int channel) {
        const Field field = FieldOf(header.biBitCount, x, channel);
        // At 12 bits, pixel 1 starts at bit 12, that is bit 4 of byte 1. The value 0xABC becomes
        // 0xABC0, so byte 1 takes 0xC0 beside the end of pixel 0, and byte 2 takes 0xAB.
        const int value = image.At(x, y, channel) << field.first % 8;
        for (int byte = 0; 8 * byte < field.size; ++byte)
            rows[y][field.first / 8 + byte] |= static_cast<std::uint8_t>(value >> 8 * byte);
    });
}

JpegBitmap ReadPnmBitmap(const Path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the maximum from the pixels. Skipping more could
    // swallow samples that look like whitespace.
    file.get();
    // Whatever this short parser does not take, such as 16-bit samples or a comment in the header,
    // goes to ReadPnm, which gets the path and starts afresh.
    if (!file || (magic != "P5" && magic != "P6") || maximum > 255 || width <= 0 || height <= 0)
        return JpegBitmap(ReadPnm(path));

    const int channels = magic == "P6" ? 3 : 1;
    JpegBitmap bitmap(width, -height, 8 * channels);
    // Rows without padding come in one read.
    const auto rowBytes = static_cast<std::streamsize>(width) * channels;
    // Without padding the buffer is exactly the size of the file's pixels. The height is negative,
    // so the first row pointer is also the start of the buffer, and one read from there fills
    // everything.
    const bool unpadded = std::ssize(bitmap.pixels) == rowBytes * height;
    const std::vector<std::uint8_t*> rows = bitmap.Rows();
    // In the unpadded case the step equals the number of rows, so the body runs once.
    for (std::size_t y = 0; y < rows.size(); y += unpadded ? rows.size() : 1) {
        if (!file.read(reinterpret_cast<char*>(rows[y]), unpadded ? std::ssize(bitmap.pixels) : rowBytes))
            throw std::runtime_error(path.string() + " is cut short");
    }
    // PPM holds R, G, B; the bitmap B, G, R.
    for (std::uint8_t* row : rows) {
        // The channel test sits in the loop condition, so grey rows are left as they are.
        for (std::streamsize x = 0; channels == 3 && x < rowBytes; x += 3)
            std::swap(row[x], row[x + 2]);
    }
    return bitmap;
}

void WritePnmBitmap(const Path& path, const JpegBitmap& bitmap, int bits)
{
    const int depth = bitmap.header.biBitCount;
    // Other depths need their samples unpacked first. `bits` matters only on that way; the direct
    // one writes 255 as the maximum.
    if (depth != 8 && depth != 24) {
        WritePnm(path, bitmap.ToImage(bits));
        return;
    }
    const int channels = depth / 8;
    // Row padding is left out, as the file format has none.
    const std::size_t rowBytes = std::size_t(bitmap.header.biWidth) * channels;
    std::string file = (channels == 3 ? "P6\n" : "P5\n") + std::to_string(bitmap.header.biWidth) + " " +
                       std::to_string(std::abs(bitmap.header.biHeight)) + "\n255\n";
    const std::size_t headerBytes = file.size();
    file.resize(headerBytes + rowBytes * std::abs(bitmap.header.biHeight));
    char* out = file.data() + headerBytes;
    for (const std::uint8_t* row : bitmap.Rows()) {
        std::memcpy(out, row, rowBytes);
        // The bitmap holds B, G, R; PPM R, G, B.
        for (std::size_t x = 0; channels == 3 && x < rowBytes; x += 3)
            std::swap(out[x], out[x + 2]);
        out += rowBytes;
    }
    // Header and pixels go out in one write, and the temporary stream closes the file at the end
    // of the statement.
    std::ofstream(path, std::ios::binary).write(file.data(), std::ssize(file));
}

Image JpegBitmap::ToImage(int bits) const
{
    const int depth = header.biBitCount;
    // Without `bits` the depth is the room of a sample: 8 for a 24-bit bitmap, 12 for a 12-bit
    // one.
    Image image(header.biWidth, std::abs(header.biHeight), depth > 16 ? 3 : 1,
                bits != 0 ? bits : FieldOf(depth, 0, 0).size);
    const std::vector<const std::uint8_t*> rows = Rows();
    ForEachSample(image, [&](int x, int y, int channel) {
        const Field field = FieldOf(depth, x, channel);
        int value = 0;
        for (int byte = 0; 8 * byte < field.size; ++byte)
            value |= rows[y][field.first / 8 + byte] << 8 * byte;
        // The shift binds tighter than the mask. At 12 bits, pixel 1 reads bytes 1 and 2, say
        // 0xABCD, and the shift by 4 drops the neighbour's bits to leave 0xABC. For pixel 0 the
        // shift is 0, and the mask removes the bits of pixel 1.
        image.At(x, y, channel) = static_cast<std::uint16_t>(value >> field.first % 8 & ((1 << field.size) - 1));
    });
    return image;
}

std::vector<std::uint8_t*> JpegBitmap::Rows()
{
    return RowsOf(pixels.data(), header);
}

std::vector<const std::uint8_t*> JpegBitmap::Rows() const
{
    return RowsOf(pixels.data(), header);
}

Bytes JpegBitmap::Encode(int format, int quality, std::uint32_t options, const jpeg::JpegEncodeTuning& tuning) const
{
    // The fixed part leaves room for headers and tables when the picture is tiny.
    Bytes stream(4 * pixels.size() + 4096);
    // Goes in as the capacity of the buffer and comes back as the length of the stream, by which
    // the result is cut.
    auto size = static_cast<std::uint32_t>(stream.size());
    const int result =
        jpeg::JpegEncodeMemoryTuned(tuning, pixels.data(), &header, stream.data(), &size, quality, options, format);
    if (result != jpeg::kSuccess)
        throw std::runtime_error("the JPEG encoder gave " + std::to_string(result));
    return {stream.begin(), stream.begin() + size};
}

// Decodes into the existing pixels at the size and depth of the header and hands back the codec's
// result code instead of throwing, so callers can also test for failures.
int JpegBitmap::Decode(std::span<const std::uint8_t> stream, std::uint32_t options, int format,
                       const jpeg::JpegRawFormat* rawFormat)
{
    // The decoder counts a negative height as bottom-up.
    return jpeg::JpegDecodeMemory(stream.data(), stream.size(), pixels.data(), format, header.biWidth, -header.biHeight,
                                  header.biBitCount, rawFormat, options);
}

// Nothing is clipped, so the part has to lie within the picture.
Image Crop(const Image& image, const jpeg::Rect& part)
{
    Image cropped(part.Width(), part.Height(), image.channels, image.bits);
    for (int y = 0; y < part.Height(); ++y) {
        for (int x = 0; x < part.Width(); ++x) {
            for (int c = 0; c < image.channels; ++c)
                cropped.At(x, y, c) = image.At(part.left + x, part.top + y, c);
        }
    }
    return cropped;
}

} // namespace vorn::test
