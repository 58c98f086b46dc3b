/*
 * Turns a test image into the packed rows and descriptor that J2KCompressImage takes, and runs the
 * encoder on them. The constructor fills the descriptor first, because its stride sizes the buffer
 * and places each row that PackRow writes. Compress hands the encoder a copy of that descriptor.
 */
#include "tests/codecs/jpeg2000/frame.h"

#include <memory>
#include <stdexcept>

namespace vorn::j2k {
namespace {

constexpr std::uint8_t kPaddingByte = 0xA5;

// Samples follow each other from the lowest bit of the row on, with the channels in reverse.
void PackRow(const test::Image& image, int y, std::uint8_t* row)
{
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (int x = 0; x < image.width; ++x) {
        for (int channel = image.channels - 1; channel >= 0; --channel) {
            pending |= std::uint32_t{image.At(x, y, channel)} << pendingBits;
            for (pendingBits += image.bits; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
                *row++ = static_cast<std::uint8_t>(pending);
        }
    }
    // With 4-bit samples and an odd count, the last sample takes the low nibble and the unused
    // high nibble is set to ones.
    if (pendingBits > 0)
        *row = static_cast<std::uint8_t>(pending | 0xF0);
}

} // namespace

Frame::Frame(const test::Image& image, double ratio, int padding)
{
    if (image.channels == 3 && image.bits != 8)
        throw std::runtime_error("colour has to have 8 bits to a sample");
    desc.Lossless = ratio == kLossless;
    desc.ColourTransform = 1;
    desc.BitsPerPixel = image.bits * image.channels;
    desc.Width = image.width;
    desc.Height = image.height;
    // Rounds up to whole bytes: 5 grey samples of 12 bits are 60 bits, so 8 bytes before the
    // padding.
    desc.Stride = (image.width * desc.BitsPerPixel + 7) / 8 + padding;
    if (ratio != kLossless)
        desc.Length = static_cast<std::int32_t>(double(image.samples.size()) * image.bits / 8 / ratio);
    desc.Capacity = J2KSafeCapacity(desc);

    pixels.assign(std::size_t(desc.Stride) * image.height - padding, kPaddingByte);
    // Rows of 8-bit images are stored bottom row first, the others top row first.
    for (int y = 0; y < image.height; ++y)
        PackRow(image, y, &pixels[std::size_t(image.bits == 8 ? image.height - 1 - y : y) * desc.Stride]);
}

test::Bytes Frame::Compress() const
{
    // The encoder writes the coded size into Length, which the const member cannot take.
    J2KImageDesc request = desc;
    const auto output = std::make_unique_for_overwrite<std::uint8_t[]>(request.Capacity);
    if (const J2KResult result = J2KCompressImage(pixels.data(), output.get(), &request); result != kSuccess)
        throw std::runtime_error("the encoder failed with " + std::to_string(result));
    return {output.get(), output.get() + request.Length};
}

} // namespace vorn::j2k
