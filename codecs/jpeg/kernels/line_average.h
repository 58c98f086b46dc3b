// The average of two lines of a field, which fills the line of the other field that lies between them.
#pragma once

#include <cstdint>

namespace vorn::jpeg {

using LineAverage = void (*)(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width,
                             int bitsPerPixel);

// Each sample is (a + b) >> 1.
void JpegAverageRows(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel);

// Within the row's whole groups of eight bytes each sample is (a >> 1) + (b >> 1), both low bits dropped before
// the sum; a sample that reaches past the last whole group is (a + b) >> 1.
void JpegAverageRowsMmx(std::uint8_t* to, const std::uint8_t* a, const std::uint8_t* b, int width, int bitsPerPixel);

// The average of the processor level; the level is fixed for a decode, so this is chosen once.
LineAverage JpegSelectLineAverage(int simdLevel);

} // namespace vorn::jpeg
