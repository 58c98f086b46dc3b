// From the caller's rows to the coefficients of the current band: colour conversion, transform and quantisation.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Codes the band. What `codedWidth` has beyond the band's MCUs is mid-grey.
void JpegEncodeMcuRow(JpegState& state, SourceRows rows, int codedWidth);

// Puts the band into the coefficient store.
void JpegConvertAndTransformBand(JpegState& state, SourceRows rows);

} // namespace vorn::jpeg
