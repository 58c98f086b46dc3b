/*
 * Turns rows of packed pixels into lines of zero-centred samples, one component at a time, and
 * takes three such lines from R, G, B to luminance and differences or back. Pulling a line finds
 * the row in memory, picks a reader for the pixel layout and leaves centring and scaling to one
 * shared loop. The colour transforms then work in place on the filled lines. Samples are integers
 * or floats by the reversible flag, which has to stay the same for a line from call to call.
 */
#include "codecs/jpeg2000/transform/sample_input.h"

#include "codecs/jpeg2000/base/error.h"

namespace vorn::j2k {
namespace {

// The shares add up to 1, so grey keeps its value as luminance and its differences are zero but
// for rounding.
constexpr float kRedShare = 0.299F;
constexpr float kGreenShare = 0.587F;
constexpr float kBlueShare = 0.114F;
// Half of what the colour's share leaves of 1, as in 0.5 / (1 - 0.114), which keeps the
// differences within -0.5 to 0.5.
constexpr float kBlueScale = 0.5643341F;
constexpr float kRedScale = 0.7132668F;

const std::uint8_t* RowAt(const J2KImageInfo& image, Coord y)
{
    // These rows run from the top down at any precision and replace the picture's first rows.
    if (image.overrideRows && y < image.overrideCount)
        return image.overrideRows + y * image.stride;
    // Three-component pixels have 8-bit precision too. In a frame of 4 rows, y = 0 then reads the
    // row at 3 * stride.
    const bool bottomUp = image.precision == 8;
    return image.pixels + (bottomUp ? image.size.y - 1 - y : y) * image.stride;
}

int WordAt(const std::uint8_t* bytes)
{
    // Low byte first. Reading single bytes allows the odd addresses at which 12-bit pixels may
    // begin.
    return bytes[0] | bytes[1] << 8;
}

template <typename Pixel>
void FillLine(const J2KLineBuf& line, bool reversible, int precision, Coord first, const Pixel& pixel)
{
    const auto width = static_cast<Coord>(line.width);
    // At 8 bits this is 128, so 0 to 255 becomes -128 to 127, or -0.5 to 127/256 in floats.
    const int middle = 1 << (precision - 1);
    if (reversible) {
        std::int32_t* __restrict samples = line.Samples<std::int32_t>().data();
        for (Coord x = 0; x < width; ++x)
            samples[x] = pixel(first + x) - middle;
    } else {
        float* __restrict samples = line.Samples<float>().data();
        const float scale = 0.5F / static_cast<float>(middle);
        for (Coord x = 0; x < width; ++x)
            samples[x] = static_cast<float>(pixel(first + x) - middle) * scale;
    }
}

template <typename Sample, typename Transform>
void TransformPixels(const std::array<J2KLineBuf, 3>& lines, const Transform& transform)
{
    // The lines must not overlap, and the first one's width counts for all three.
    Sample* __restrict first = lines[0].Samples<Sample>().data();
    Sample* __restrict second = lines[1].Samples<Sample>().data();
    Sample* __restrict third = lines[2].Samples<Sample>().data();
    for (std::size_t x = 0, width = lines[0].width; x < width; ++x) {
        const std::array<Sample, 3> result = transform(first[x], second[x], third[x]);
        first[x] = result[0];
        second[x] = result[1];
        third[x] = result[2];
    }
}

} // namespace

J2KImageInfo J2KImageInfo_Describe(const J2KImageDesc& desc)
{
    const int depth = desc.BitsPerPixel;
    Require(depth == 8 || depth == 12 || depth == 16 || depth == 24, kBadBitDepth);
    // A stride shorter than a packed row would read the rows over each other, and the last one beyond the frame.
    Require(desc.Width > 0 && desc.Height > 0 && desc.Stride >= J2KUtil_CeilDiv(Coord{desc.Width} * depth, 8));
    const int components = depth == 24 ? 3 : 1;
    return {{desc.Height, desc.Width}, components, depth / components, desc.Stride};
}

void J2KTileComp_PullSamples(const J2KImageInfo& image, int component, J2KPoint start, const J2KLineBuf& line,
                             bool reversible)
{
    const std::uint8_t* row = RowAt(image, start.y);
    // Colour bytes lie as blue, green, red, so component 0 begins at byte 2. Two 12-bit pixels
    // share three bytes: x = 1 takes the word at byte 1 without its low 4 bits, and x = 2 begins
    // at byte 3.
    const auto fill = [&](const auto& pixel) { FillLine(line, reversible, image.precision, start.x, pixel); };
    if (image.components == 3)
        fill([channel = row + 2 - component](Coord x) { return channel[3 * x]; });
    else if (image.precision == 8)
        fill([row](Coord x) { return row[x]; });
    else if (image.precision == 12)
        fill([row](Coord x) { return WordAt(row + x + x / 2) >> 4 * (x % 2) & 0xFFF; });
    else
        fill([row](Coord x) { return WordAt(row + 2 * x); });
}

void J2KTileComp_ConvertLine(const std::array<J2KLineBuf, 3>& lines, bool reversible)
{
    if (reversible) {
        TransformPixels<std::int32_t>(lines, [](int red, int green, int blue) {
            return std::array{(red + 2 * green + blue) >> 2, blue - green, red - green};
        });
    } else {
        TransformPixels<float>(lines, [](float red, float green, float blue) {
            const float luminance = kRedShare * red + kGreenShare * green + kBlueShare * blue;
            return std::array{luminance, (blue - luminance) * kBlueScale, (red - luminance) * kRedScale};
        });
    }
}

void J2KTileComp_InvertLine(const std::array<J2KLineBuf, 3>& lines, bool reversible)
{
    if (reversible) {
        TransformPixels<std::int32_t>(lines, [](int luminance, int blueDifference, int redDifference) {
            // Luminance is green plus a quarter of both differences, rounded down, so taking off
            // the same rounded quarter restores green exactly. 10, 20, 31 became 20, 11, -10, and
            // 20 - (1 >> 2) is 20.
            const int green = luminance - ((blueDifference + redDifference) >> 2);
            return std::array{redDifference + green, green, blueDifference + green};
        });
    } else {
        TransformPixels<float>(lines, [](float luminance, float blueDifference, float redDifference) {
            const float red = luminance + redDifference / kRedScale;
            const float blue = luminance + blueDifference / kBlueScale;
            // Green is what the luminance holds beyond the shares of red and blue, so those two
            // are worked out first.
            return std::array{red, (luminance - kRedShare * red - kBlueShare * blue) / kGreenShare, blue};
        });
    }
}

} // namespace vorn::j2k
