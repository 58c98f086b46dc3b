// A value as the entropy coders send it: a category, which has a Huffman code, and extra bits (T.81, F.1.2.1).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace vorn::jpeg {

constexpr unsigned JpegMagnitudeCategory(unsigned magnitude)
{
    return static_cast<unsigned>(std::bit_width(2 * magnitude + 1)) - 1; // never of 0, which would take a branch
}

struct Magnitude {
    // Category 16 holds one value and has no extra bits; for -32768 they come out as such.
    explicit Magnitude(int value)
        : category(JpegMagnitudeCategory(std::abs(value))),
          extraBits((value + (value >> 31)) & ((1u << category % 16) - 1))
    {}

    unsigned category;
    std::uint32_t extraBits;
};

} // namespace vorn::jpeg
