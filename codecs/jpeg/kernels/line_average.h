// The average of two lines of a field, which fills the line of the other field that lies between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn::jpeg {

using LineAverage = void (*)(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width,
                             int bitsPerPixel);

// Each sample is (a + b) >> 1.
void JpegAverageRows(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel);

// Within the row's whole groups of eight bytes each sample is (a >> 1) + (b >> 1), both low bits dropped before
// the sum; a sample that reaches past the last whole group is (a + b) >> 1.
void JpegAverageRowsMmx(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel);

// How a table of row pointers lies over the caller's bitmap: row 0 is the last line in memory, and the table lists the
// second field's lines.
enum RowTableFlag : unsigned {
    kRowsBottomUp = 0x2,
    kRowsSecondField = 0x4,
};

struct LineFormat {
    int width;
    int bitsPerPixel;
};

// Line doubling of one field: `table` lists the field's decoded lines in picture order, each one `stride` from its
// neighbours of the other field, and the other field's first `rows` lines are filled from them. Each is the average
// of the decoded lines above and below it (JpegAverageRowsMmx with `useMmx`, else JpegAverageRows), or a copy of the
// one of them that is decoded: the last line of the first field's frame, the first and last of the second's. Of the
// second field's lines one more than the decoded ones has a decoded neighbour, the line after the last of them; lines
// without one are not filled. The caller keeps every filled line inside its bitmap.
void JpegDoubleFieldLines(std::span<std::uint8_t* const> table, int rows, std::size_t stride, unsigned flags,
                          bool useMmx, LineFormat format);

} // namespace vorn::jpeg
