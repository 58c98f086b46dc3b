#include "dicomwriter/compression/pixel_conversion.h"

#include <algorithm>

namespace vorn {
namespace {

// Where the samples of a pixel pair lie in its four bytes.
struct PairOrder {
    int y0, u, y1, v;
};

// ITU-R BT.601 in units of 1/128.
constexpr int kFractionBits = 7;
constexpr int kLumaGain = 149;
constexpr int kBlack = 16 * kLumaGain;
constexpr int kBlueFromU = 255;
constexpr int kGreenFromU = -50;
constexpr int kGreenFromV = -104;
constexpr int kRedFromV = 204;

std::uint8_t ToByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value >> kFractionBits, 0, 255));
}

template <PairOrder order>
void ConvertRow(const std::uint8_t* pair, std::uint8_t* pixel, int width)
{
    for (int x = 0; x + 1 < width; x += 2, pair += 4) {
        const int u = pair[order.u] - 128;
        const int v = pair[order.v] - 128;
        for (const int sample : {pair[order.y0], pair[order.y1]}) {
            const int luma = kLumaGain * sample - kBlack;
            *pixel++ = ToByte(luma + kBlueFromU * u);
            *pixel++ = ToByte(luma + kGreenFromU * u + kGreenFromV * v);
            *pixel++ = ToByte(luma + kRedFromV * v);
        }
    }
}

template <PairOrder order>
void ConvertFrame(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                  std::size_t sourceStride, std::size_t destinationStride, bool topDown)
{
    for (int y = 0; y < height; ++y)
        ConvertRow<order>(source + y * sourceStride, destination + (topDown ? y : height - 1 - y) * destinationStride,
                          width);
}

} // namespace

void YUY2ToRGB24(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t sourceStride,
                 std::size_t destinationStride, bool topDown)
{
    ConvertFrame<PairOrder{0, 1, 2, 3}>(source, destination, width, height, sourceStride, destinationStride, topDown);
}

void UYVYToRGB24(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t sourceStride,
                 std::size_t destinationStride, bool topDown)
{
    ConvertFrame<PairOrder{1, 0, 3, 2}>(source, destination, width, height, sourceStride, destinationStride, topDown);
}

void SwapRedAndBlue(const std::uint8_t* source, std::uint8_t* destination, int width)
{
    for (int x = 0; x < width; ++x, source += 3, destination += 3) {
        const std::uint8_t first = source[0];
        destination[0] = source[2];
        destination[1] = source[1];
        destination[2] = first;
    }
}

} // namespace vorn
