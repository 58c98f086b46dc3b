// Lossless coding with predictor 1, the sample to the left (T.81, Annex H).
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Codes the current band, which is a row or a piece of one, or stores its differences when there is a second pass.
void JpegLosslessEncodeRowFast(JpegState& state, const std::uint8_t* pixels, int codedWidth);

// Codes or counts the interleaved differences of `count` pixels, which do not cross the end of a row.
void JpegEncodeDifferenceRow(JpegState& state, const std::int16_t* differences, int count);

} // namespace vorn::jpeg
