#include "codecs/jpeg/kernels/line_average.h"

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/core/samples.h"

#include <cstddef>
#include <cstring>

namespace vorn::jpeg {
namespace {

constexpr std::size_t kGroupBytes = 8;

constexpr int Exact(int a, int b)
{
    return (a + b) >> 1;
}

constexpr int HalvesFirst(int a, int b)
{
    return (a >> 1) + (b >> 1);
}

// Samples of more than eight bits are averaged as samples, not as bytes. `grouped` bytes at the start of the row
// take the grouped rule; a sample whose last byte lies beyond them takes the exact one.
template <int (*kGrouped)(int, int)>
void AverageRows(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel,
                 std::size_t grouped)
{
    if (bitsPerPixel == 16) {
        for (int x = 0; x < width; ++x) {
            const auto rule = 2 * std::size_t(x) + 1 < grouped ? kGrouped : Exact;
            SetWord(to, x, rule(GetWord(a, x), GetWord(b, x)));
        }
    } else if (bitsPerPixel == 12) {
        for (int x = 0; x < width; ++x) {
            const auto rule = 3 * std::size_t(x) / 2 + 1 < grouped ? kGrouped : Exact;
            SetPacked12(to, x, rule(GetPacked12(a, x), GetPacked12(b, x)));
        }
    } else {
        const std::size_t bytes = RowBytes(width, bitsPerPixel);
        std::size_t i = 0;
        for (; i < grouped; ++i)
            to[i] = static_cast<std::uint8_t>(kGrouped(a[i], b[i]));
        for (; i < bytes; ++i)
            to[i] = static_cast<std::uint8_t>(Exact(a[i], b[i]));
    }
}

} // namespace

void JpegAverageRows(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel)
{
    AverageRows<Exact>(to, a, b, width, bitsPerPixel, 0);
}

void JpegAverageRowsMmx(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel)
{
    const std::size_t grouped = RowBytes(width, bitsPerPixel) / kGroupBytes * kGroupBytes;
    AverageRows<HalvesFirst>(to, a, b, width, bitsPerPixel, grouped);
}

void JpegDoubleFieldLines(std::span<std::uint8_t* const> table, int rows, std::size_t stride, unsigned flags,
                          bool useMmx, LineFormat format)
{
    const LineAverage average = useMmx ? JpegAverageRowsMmx : JpegAverageRows;
    const std::ptrdiff_t down = (flags & kRowsBottomUp) ? -std::ptrdiff_t(stride) : std::ptrdiff_t(stride);
    const bool secondField = (flags & kRowsSecondField) != 0;
    // Line j of the other field lies just above decoded line j + 1 of the first field, and just above decoded line j
    // of the second; each needs one of its two neighbours decoded.
    const std::ptrdiff_t firstBelow = secondField ? 0 : 1;
    const std::ptrdiff_t decoded = std::ssize(table);
    const std::size_t bytes = RowBytes(format.width, format.bitsPerPixel);
    const std::ptrdiff_t fillable = decoded == 0 ? 0 : decoded + 1 - firstBelow;
    for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(rows, fillable); ++j) {
        const std::ptrdiff_t below = j + firstBelow;
        const std::ptrdiff_t above = below - 1;
        const bool hasAbove = above >= 0;
        const bool hasBelow = below < decoded;
        std::uint8_t* line = hasAbove ? table[above] + down : table[below] - down;
        if (hasAbove && hasBelow)
            average(line, table[above], table[below], format.width, format.bitsPerPixel);
        else
            std::memcpy(line, table[hasAbove ? above : below], bytes);
    }
}

} // namespace vorn::jpeg
