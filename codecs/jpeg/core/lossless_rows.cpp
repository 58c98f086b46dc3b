/*
 * Converts one row at a time between packed pixels and 16-bit samples, with state.samplingSet
 * choosing the layout in both directions. The grey layouts hold one sample per pixel; the default
 * case is colour, whose samples run pixel by pixel with component 0 in the highest of the three
 * colour bytes. Unpacking takes all three components, while packing takes those of the current
 * scan and shifts each sample left by scan.al.
 */
#include "codecs/jpeg/core/lossless_rows.h"

#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {
namespace {

constexpr int kRedByte = 2; // component c of a colour pixel is its byte kRedByte - c

} // namespace

void JpegLosslessUnpackRow(const JpegState& state, std::uint16_t* samples, const std::uint8_t* pixels, int count)
{
    switch (state.samplingSet) {
    case kSetLossless8:
        std::copy_n(pixels, count, samples);
        break;
    case kSetLossless12:
        for (int x = 0; x < count; ++x)
            samples[x] = static_cast<std::uint16_t>(GetPacked12(pixels, x));
        break;
    case kSetLossless16:
        std::memcpy(samples, pixels, count * sizeof *samples);
        break;
    default:
        for (int x = 0, size = state.bytesPerPixel; x < count; ++x, pixels += size) {
            for (int c = 0; c <= kRedByte; ++c)
                *samples++ = pixels[kRedByte - c];
        }
    }
}

void JpegLosslessPackRow(const JpegState& state, std::uint8_t* pixels, const std::uint16_t* samples, int count)
{
    const Scan scan = state.scan;
    const auto forEachPixel = [&](auto store) {
        for (int x = 0; x < count; ++x)
            store(x);
    };
    // Each call consumes a sample, so the stores must run in ascending x and, within a pixel, in
    // scan order.
    const auto next = [&] { return *samples++ << scan.al; };

    switch (state.samplingSet) {
    case kSetLossless8:
        forEachPixel([&](int x) { pixels[x] = static_cast<std::uint8_t>(next()); });
        break;
    case kSetLossless12:
        forEachPixel([&](int x) { SetPacked12(pixels, x, next()); });
        break;
    case kSetLossless16:
        forEachPixel([&](int x) { SetWord(pixels, x, next()); });
        break;
    default:
        forEachPixel([&](int x) {
            // A scan of component 1 alone writes byte 3 * x + 1 and leaves the pixel's other two
            // bytes as they are.
            for (const int c : scan.Components())
                pixels[3 * x + kRedByte - c] = static_cast<std::uint8_t>(next());
        });
    }
}

} // namespace vorn::jpeg
