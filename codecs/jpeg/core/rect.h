// Rectangles of pixels, and the rounding that lays them out.
#pragma once

#include <algorithm>

namespace vorn::jpeg {

constexpr int DivideUp(int value, int divisor)
{
    return value / divisor + (value % divisor != 0);
}

constexpr int RoundUp(int value, int unit)
{
    return DivideUp(value, unit) * unit;
}

// The right and bottom edges lie outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Empty() const { return left >= right || top >= bottom; }
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool operator==(const Rect&) const = default;
};

constexpr Rect Intersection(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// What a frame driver reports after each call. It is empty when the image is finished.
using JpegScanProgress = Rect;
inline constexpr JpegScanProgress kNoProgress{1, 0, 0, 0};

} // namespace vorn::jpeg
