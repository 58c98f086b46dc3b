// The three headers of the QZR container, and the end of its stream. All that follows a header is masked.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// These two go on with the marker segments, up to the first scan's header.
void JpegWriteQzrHeader(JpegState& state);
void JpegWriteShortQzrHeader(JpegState& state);

void JpegWriteRawHeader(JpegState& state);
void JpegEndQzrStream(JpegState& state);

} // namespace vorn::jpeg
