// The second half of a two-pass encode. Each scan is read from the store twice: to count its symbols, and to write it
// with the tables made from those counts.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// `writeHeaders` writes all that comes before the first scan's data.
void JpegEncodeStoredScans(JpegState& state, void (*writeHeaders)(JpegState&));

} // namespace vorn::jpeg
