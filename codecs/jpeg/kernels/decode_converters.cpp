// The converters from the inverse transform's samples to the caller's pixels. The YCbCr sets of the JPEG formats
// have kernels of their own; every other layout takes a general one, for YCbCr, for R, G, B stored as they are, or
// for four-component inks, which repeats each sample over the pixels that it covers and so works for any factors,
// also those that do not divide the largest.
#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/matrix_colour.h"
#include "codecs/jpeg/kernels/pixel_packing.h"
#include "codecs/jpeg/kernels/word_colour.h"
#include "codecs/jpeg/kernels/ycc_mcu.h"
#include "codecs/jpeg/platform/processor.h"

namespace vorn::jpeg {
namespace {

constexpr int kSampleBias = 1 << 15; // the transform gives (v - 128) * 256, or (v - 2048) * 16
constexpr int kMaxEight = 255;
constexpr int kMaxTwelve = 4095;

int Eight(int sample)
{
    return std::clamp((sample + kSampleBias + (1 << 7)) >> 8, 0, kMaxEight);
}

int Twelve(int sample)
{
    return std::clamp((sample + kSampleBias + (1 << 3)) >> 4, 0, kMaxTwelve);
}

constexpr int kChannelTop = 1 << 14; // 256 in the scale v * 64

std::uint8_t Clamped(int channel)
{
    return static_cast<std::uint8_t>(channel < 0 ? 0 : channel >= kChannelTop ? kMaxEight : channel >> kChannelShift);
}

// The table arithmetic of the YCbCr kernels, which every path but the 16-bit colour kernels takes.
BgrPixel YccToBgr(int y, int cb, int cr)
{
    const int luma = LumaSixtyFourths(static_cast<std::int16_t>(y));
    const ChromaTerms& blue = kYccToRgb.cb[ChromaIndex(static_cast<std::int16_t>(cb))];
    const ChromaTerms& red = kYccToRgb.cr[ChromaIndex(static_cast<std::int16_t>(cr))];
    return {Clamped(luma + blue.first), Clamped(luma + blue.second + red.first), Clamped(luma + red.second)};
}

template <int kH, int kV>
void YccToRows(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    WriteYccMcu<kH, kV>(blocks, rows, offset, YccToBgr);
}

constexpr BlocksToRows JpegYcc444ToRows = YccToRows<1, 1>;
constexpr BlocksToRows JpegYcc422ToRows = YccToRows<2, 1>;
constexpr BlocksToRows JpegYcc420ToRows = YccToRows<2, 2>;

constexpr BySampling<BlocksToRows> kTableKernels = {JpegYcc444ToRows, JpegYcc422ToRows, JpegYcc420ToRows};

struct McuSamples {
    // The sample of component c that covers pixel (x, y) of the MCU.
    int At(int c, int x, int y) const
    {
        const int cx = x * state.hSamp[c] / maxH;
        const int cy = y * state.vSamp[c] / maxV;
        const int block = state.firstBlock[c] + cy / kBlockSide * state.hSamp[c] + cx / kBlockSide;
        return blocks[block * kBlockSize + cy % kBlockSide * kBlockSide + cx % kBlockSide];
    }

    const JpegState& state;
    const std::int16_t* blocks;
    int maxH = state.mcuWidth / kBlockSide;
    int maxV = state.mcuHeight / kBlockSide;
};

// The 8-bit value of a sample without rounding: its high byte once the level shift is back. The samples that are
// not colour-transformed take it.
int HighByte(int sample)
{
    return (sample + kSampleBias) >> 8;
}

std::uint8_t ClampedByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, kMaxEight));
}

using Inks = std::array<int, 4>; // C, M, Y, K: 0 for none, 255 for full

bool IsAdobeYcck(const JpegState& state)
{
    return state.Has(kYcck) && state.Has(kAdobeSegment);
}

// Inks come inverted from Adobe's encoders, and as they are from a container that says so.
Inks PlainInksAt(const JpegState& state, const McuSamples& samples, int x, int y)
{
    Inks inks{};
    for (int c = 0; c < 4; ++c) {
        const int stored = HighByte(samples.At(c, x, y));
        inks[c] = state.Has(kContained) ? stored : kMaxEight - stored;
    }
    return inks;
}

// Adobe's YCCK codes the complements of the inverted inks C, M, Y as a colour, and K inverted.
Inks InksAt(const JpegState& state, const McuSamples& samples, int x, int y)
{
    if (!IsAdobeYcck(state))
        return PlainInksAt(state, samples, x, y);
    const BgrPixel rgb = YccToBgr(samples.At(0, x, y), samples.At(1, x, y), samples.At(2, x, y));
    return {rgb.red, rgb.green, rgb.blue, kMaxEight - HighByte(samples.At(3, x, y))};
}

// What is left of white under the inks: each ink and the black take their levels off it.
BgrPixel InksToBgr(const JpegState& state, const McuSamples& samples, int x, int y)
{
    if (state.Has(kYcck)) {
        const BgrPixel rgb = YccToBgr(samples.At(0, x, y), samples.At(1, x, y), samples.At(2, x, y));
        if (!state.Has(kAdobeSegment))
            return rgb;
        const int white = HighByte(samples.At(3, x, y)); // the inverted K
        return {ClampedByte(white - rgb.blue), ClampedByte(white - rgb.green), ClampedByte(white - rgb.red)};
    }
    const Inks inks = PlainInksAt(state, samples, x, y);
    const auto show = [&](int ink) { return ClampedByte(kMaxEight - inks[3] - ink); };
    return {show(inks[2]), show(inks[1]), show(inks[0])};
}

// Red, green and blue are the first three components, or those that the caller's channel order names.
BgrPixel StoredRgbAt(const JpegState& state, const McuSamples& samples, int x, int y)
{
    const auto at = [&](int c) { return static_cast<std::uint8_t>(HighByte(samples.At(c, x, y))); };
    const auto& named = state.decoder.channelOrder;
    const std::array<int, 3> order = state.Has(kNitf) && named ? *named : std::array{0, 1, 2};
    return {at(order[2]), at(order[1]), at(order[0])};
}

BgrPixel YccAt(const JpegState&, const McuSamples& samples, int x, int y)
{
    return YccToBgr(samples.At(0, x, y), samples.At(1, x, y), samples.At(2, x, y));
}

// The general kernels walk the MCU's pixels, each made from the samples that cover it.
template <BgrPixel (*kPixel)(const JpegState&, const McuSamples&, int x, int y)>
void EachPixelToRows(const JpegState& state, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    const McuSamples samples{state, blocks};
    for (int y = 0; y < state.mcuHeight; ++y) {
        std::uint8_t* row = rows[y] + offset;
        for (int x = 0; x < state.mcuWidth; ++x)
            JpegPutPixel(state.bytesPerPixel, row, x, y, kPixel(state, samples, x, y));
    }
}

// Every YCbCr frame that the fixed kernels do not take, of any sampling, also factors that do not divide the largest.
constexpr BlocksToRows JpegAnySetToRows = EachPixelToRows<YccAt>;
constexpr BlocksToRows JpegRgbToRows = EachPixelToRows<StoredRgbAt>;
// Four-component inks as colour.
constexpr BlocksToRows JpegFourComponentToRgbRows = EachPixelToRows<InksToBgr>;

// Four-component inks as their four bytes.
void JpegFourComponentToCmykRows(const JpegState& state, const std::int16_t* blocks, std::uint8_t* const* rows,
                                 std::size_t offset)
{
    const McuSamples samples{state, blocks};
    for (int y = 0; y < state.mcuHeight; ++y) {
        std::uint8_t* row = rows[y] + offset;
        for (int x = 0; x < state.mcuWidth; ++x)
            std::ranges::copy(InksAt(state, samples, x, y), row + 4 * x);
    }
}

void JpegGreyToRows(const JpegState& state, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    for (int y = 0; y < kBlockSide; ++y) {
        std::uint8_t* row = rows[y] + offset;
        const std::int16_t* samples = blocks + y * kBlockSide;
        switch (state.bytesPerPixel) {
        case 1:
            for (int x = 0; x < kBlockSide; ++x)
                row[x] = static_cast<std::uint8_t>(Eight(samples[x]));
            break;
        case kPacked12:
            for (int x = 0; x < kBlockSide; ++x)
                SetPacked12(row, x, Twelve(samples[x]));
            break;
        case 2:
            // Deeper grey is its value in a word; 8-bit grey falls through to a 5-5-5 pixel of three equal channels.
            if (state.precision != 8) {
                for (int x = 0; x < kBlockSide; ++x)
                    SetWord(row, x, Twelve(samples[x]));
                break;
            }
            [[fallthrough]];
        default:
            // Grey in the colour sizes, and 4-bit pixels that are all on or all off.
            for (int x = 0; x < kBlockSide; ++x) {
                const auto grey = static_cast<std::uint8_t>(Eight(samples[x]));
                JpegPutPixel(state.bytesPerPixel, row, x, y, {grey, grey, grey});
            }
        }
    }
}

// Grey bytes at the processor levels above 0, which truncate rather than round.
void JpegGreyToRowsMmx(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    for (int y = 0; y < kBlockSide; ++y) {
        std::uint8_t* row = rows[y] + offset;
        for (int x = 0; x < kBlockSide; ++x)
            row[x] = static_cast<std::uint8_t>(HighByte(blocks[y * kBlockSide + x]));
    }
}

} // namespace

BlocksToRows JpegSelectDecodeConverter(const JpegState& state)
{
    if (state.componentCount == 1) {
        const bool truncating = state.simdLevel != kLevelScalar && state.precision == 8 && state.bytesPerPixel == 1;
        return truncating ? JpegGreyToRowsMmx : JpegGreyToRows;
    }
    if (state.Has(kMatrixColour))
        return JpegMatrixYccToRows;
    const bool jpegLayout = state.componentCount == 3 && !state.Has(kStoredAsRgb) && state.bytesPerPixel == 3;
    const BySampling<BlocksToRows>& kernels =
        state.simdLevel == kLevelScalar ? kTableKernels : FastestKernels().yccToRowsMmx;
    switch (jpegLayout ? state.samplingSet : -1) {
    case kSetYcc444:
        return kernels.ycc444;
    case kSetYcc422:
        return kernels.ycc422;
    case kSetYcc420:
        return kernels.ycc420;
    default:
        break;
    }
    if (state.componentCount == 4 && state.bytesPerPixel == 4 && state.cmykOutput)
        return JpegFourComponentToCmykRows;
    if (state.Has(kStoredAsRgb) && state.componentCount >= 3)
        return JpegRgbToRows;
    return state.componentCount == 3 ? JpegAnySetToRows : JpegFourComponentToRgbRows;
}

} // namespace vorn::jpeg
