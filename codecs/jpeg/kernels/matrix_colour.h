// The decoder's side of the matrix colour mode. A three-component image in this mode holds the JFIF YCbCr of
// (B', G', R'); after the JFIF inverse, a fixed matrix turns (B', G', R') into the output B, G, R.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn::jpeg {

struct JpegState;

struct BgrPixel {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    constexpr bool operator==(const BgrPixel&) const = default;
};

// The JFIF inverse's terms of one chroma sample, in 1/64 of a level, with the rounding of the final shift folded in.
struct ChromaTerms {
    std::int16_t first;  // Cb: the blue term; Cr: the green term
    std::int16_t second; // Cb: the green term; Cr: the red term
};

// Indexed by bits 6 to 15 of a chroma sample, that is its value in quarter levels as a signed 10-bit number.
struct JpegYccToRgbTables {
    std::array<ChromaTerms, 1024> cb;
    std::array<ChromaTerms, 1024> cr;
};
extern const JpegYccToRgbTables kYccToRgb;

constexpr int ChromaIndex(std::int16_t sample)
{
    return (static_cast<std::uint16_t>(sample) >> 6) & 0x3FF;
}

// A sample of the inverse transform as a level in 1/64 steps, 0 to 16383.
constexpr int LumaSixtyFourths(std::int16_t sample)
{
    return (static_cast<std::uint16_t>(sample) ^ 0x8000) >> 2;
}

// The plain form of the mode: (B', G', R') in 1/64 of a level, as the JFIF inverse gives them before any clamp.
BgrPixel JpegMatrixToBgr(int blue, int green, int red);

// One pixel from its Y, Cb and Cr samples as the inverse transform gives them.
BgrPixel JpegMatrixYccPixel(std::int16_t y, std::int16_t cb, std::int16_t cr);

// Converts one MCU of the frame's three components, each repeated over the pixels that it covers, into pixels of
// the state's `bytesPerPixel`: 1 (dithered palette index), 2 (5-5-5), 3 and 4 (B, G, R) or 10 (dithered 4-bit).
// Frames of other component counts write nothing.
void JpegMatrixYccToRows(const JpegState& state, const std::int16_t* blocks, std::uint8_t* const* rows,
                         std::size_t offset);

} // namespace vorn::jpeg
