// The decoder's side of the marker segments (T.81, B.2 to B.2.4): the headers up to the first scan, and the markers
// between scans.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Leaves the input at the first byte of the first scan's coded data.
void JpegReadHeaderMarkers(JpegState& state);

// The same after an SOI that the container leaves out.
void JpegReadFrameMarkers(JpegState& state);

// After a scan: reads the markers that follow. True when another scan of the frame begins, false at its end.
bool JpegReadNextScan(JpegState& state);

// The next marker code at the input, past any fill bytes, or kNoByte when something else comes first.
int JpegReadMarkerCode(JpegInput& input);

// Makes the scan's tables ready for decoding. Fails when the scan names a table that the stream did not define.
void JpegInstallScanTables(JpegState& state);

// Returns how much of the body the tables took: less than all when a marker cuts the last of them short.
std::size_t JpegParseHuffmanTables(DecoderWork& work, ByteSpan body);

} // namespace vorn::jpeg
