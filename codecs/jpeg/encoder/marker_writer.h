// Every marker segment that the encoder writes (T.81, Annex B). The tables are those installed, the scan is the
// state's.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

void JpegWriteSegment(JpegState& state, int marker, ByteSpan body);

// SOI, and with `full` the application and table segments; then SOF and SOS.
void JpegWriteImageHeaders(JpegState& state, bool full);

// The segments that follow a QZR header.
void JpegWriteTablesOnly(JpegState& state);

void JpegWriteHuffmanTables(JpegState& state);
void JpegWriteScanHeader(JpegState& state);
void JpegWriteEndOfImage(JpegState& state);

// One application segment, or the caller's comment. Writes nothing where the caller has nothing for it.
void JpegWriteAppMarkers(JpegState& state, int marker);

// What the segment provider has for the marker.
std::vector<std::uint8_t> JpegProvidedSegment(const JpegState& state, int marker);

} // namespace vorn::jpeg
