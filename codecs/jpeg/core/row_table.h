// Tables of row pointers, through which the frame drivers see the caller's bitmap: in picture order, or by fields.
#pragma once

#include "codecs/jpeg/core/flags.h"
#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/core/rect.h"

#include <span>
#include <vector>

namespace vorn::jpeg {

using SourceRows = std::span<const std::uint8_t* const>;
using DestinationRows = std::span<std::uint8_t* const>;

constexpr std::size_t BitmapStride(int width, int bitsPerPixel)
{
    return (RowBytes(width, bitsPerPixel) + 3) / 4 * 4;
}

// Points the entries at the lines of a bitmap, from the top of the picture.
template <class Byte>
void JpegFillRowPointers(std::span<Byte*> table, Byte* base, std::size_t stride, bool bottomUp)
{
    for (std::size_t line = 0; line < table.size(); ++line)
        table[line] = base + (bottomUp ? table.size() - 1 - line : line) * stride;
}

template <class Byte>
std::vector<Byte*> JpegBuildRowPointers(Byte* base, int lines, std::size_t stride, bool bottomUp)
{
    std::vector<Byte*> table(lines);
    JpegFillRowPointers(std::span(table), base, stride, bottomUp);
    return table;
}

// The rows of a part of the image, each at the part's left edge.
template <class Byte>
std::vector<Byte*> JpegRowsOf(std::span<Byte* const> image, const Rect& part, int bitsPerPixel)
{
    std::vector<Byte*> rows;
    for (int y = part.top; y < std::min<std::ptrdiff_t>(part.bottom, std::ssize(image)); ++y)
        rows.push_back(image[y] + RowBytes(part.left, bitsPerPixel));
    return rows;
}

// The lines of kFirstField, of kSecondField, or of both, one after the other. No field stands for the whole frame.
template <class Byte>
std::vector<Byte*> JpegFieldRows(const std::vector<Byte*>& frame, std::uint32_t fields)
{
    if (fields == 0)
        return frame;
    std::vector<Byte*> rows;
    for (const Flag field : {kFirstField, kSecondField}) {
        for (std::size_t line = field == kSecondField; (fields & field) && line < frame.size(); line += 2)
            rows.push_back(frame[line]);
    }
    return rows;
}

} // namespace vorn::jpeg
