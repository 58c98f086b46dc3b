// The decoder's side of the QZR container: a file's header, a raw stream's header with the caller's record, or a bare
// stream that the record alone describes. Each leaves the input at the first byte of the coded data.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

void JpegReadQzrHeader(JpegState& state);
void JpegReadRawHeader(JpegState& state);

} // namespace vorn::jpeg
