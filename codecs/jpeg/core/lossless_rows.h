// Between the caller's pixels and the interleaved samples of lossless coding: grey, or red, green and blue.
#pragma once

#include <cstdint>

namespace vorn::jpeg {

struct JpegState;

void JpegLosslessUnpackRow(const JpegState& state, std::uint16_t* samples, const std::uint8_t* pixels, int count);

// The samples are those of the current scan's components, before the point transform is undone.
void JpegLosslessPackRow(const JpegState& state, std::uint8_t* pixels, const std::uint16_t* samples, int count);

} // namespace vorn::jpeg
