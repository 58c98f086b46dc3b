#include "common/media/aspect_ratio.h"

#include <cmath>
#include <iterator>
#include <numeric>

namespace vorn {
namespace {

// ISO/IEC 13818-2, table 6-3, from code 2 on.
constexpr int kFirstMpeg2Code = 2;
constexpr Ratio kMpeg2Aspects[] = {{4, 3}, {16, 9}, {221, 100}};

// ISO/IEC 11172-2, 2.4.3.2, from code 1 on: the height of a pixel whose width is kPelWidth.
constexpr int kPelWidth = 10000;
constexpr int kPelHeights[] = {10000, 6735, 7031,  7615,  8055,  8437,  8935,
                               9157,  9815, 10255, 10695, 10950, 11575, 12015};

LONG ScaledOr(LONG fallback, double length, std::int64_t times, std::int64_t over)
{
    if (times <= 0 || over <= 0)
        return fallback;
    const double scaled = std::round(length * static_cast<double>(times) / static_cast<double>(over));
    return std::abs(scaled) <= MAXLONG ? static_cast<LONG>(scaled) : fallback;
}

} // namespace

Ratio ReduceRatio(Ratio ratio)
{
    if (ratio.x < 2 || ratio.y < 2)
        return ratio;
    const std::int64_t divisor = std::gcd(ratio.x, ratio.y);
    return {ratio.x / divisor, ratio.y / divisor};
}

SIZE ExpandToAspectRatio(SIZE size, Ratio picture)
{
    const LONG width = ScaledOr(size.cx, std::fabs(size.cy), picture.x, picture.y);
    if (width >= size.cx)
        return {width, size.cy};
    return {size.cx, ScaledOr(size.cy, std::copysign(size.cx, size.cy), picture.y, picture.x)};
}

SIZE ScaleToAspect(SIZE size, Ratio pixel)
{
    if (pixel.x < pixel.y)
        return {size.cx, ScaledOr(size.cy, size.cy, pixel.y, pixel.x)};
    return {ScaledOr(size.cx, size.cx, pixel.x, pixel.y), size.cy};
}

MpegAspectInfo GetMpegAspectInfo(bool mpeg2, int code)
{
    if (mpeg2 && code >= kFirstMpeg2Code && code < kFirstMpeg2Code + std::ssize(kMpeg2Aspects))
        return {false, kMpeg2Aspects[code - kFirstMpeg2Code]};
    if (!mpeg2 && code >= 1 && code <= std::ssize(kPelHeights))
        return {true, {kPelWidth, kPelHeights[code - 1]}};
    return {true, {1, 1}};
}

SIZE ApplyMpegAspect(SIZE size, bool mpeg2, int code)
{
    const auto [square, ratio] = GetMpegAspectInfo(mpeg2, code);
    return square ? ScaleToAspect(size, ratio) : SIZE{static_cast<LONG>(ratio.x), static_cast<LONG>(ratio.y)};
}

} // namespace vorn
