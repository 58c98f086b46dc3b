// The encoder's frame driver: one JpegEncodeBegin, then JpegEncodeRows until the progress is empty.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Checks the request, installs the tables and writes the headers.
int JpegEncodeBegin(JpegState& state);

// `rows` point at the pixels of state.bands.limit; `progress` receives the rectangle that the next call reads.
int JpegEncodeRows(JpegState& state, SourceRows rows, JpegScanProgress& progress);

// Codes a whole bitmap, given by all its rows, through as many calls as the band size takes.
int JpegEncodeImage(JpegState& state, SourceRows image);

} // namespace vorn::jpeg
