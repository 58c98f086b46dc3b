// The decoder's side of the marker segments (T.81, B.2 to B.2.4): the headers up to the first scan, and the markers
// between scans.
#pragma once

#include "codecs/jpeg/core/state.h"

#include <array>

namespace vorn::jpeg {

// Leaves the input at the first byte of the first scan's coded data.
void JpegReadHeaderMarkers(JpegState& state);

// Looks for SOI from the input's position, up to `searchLimit` bytes ahead, or behind for a negative limit, and reads
// it; `bytes`, when given, receives its two bytes. With `expectedFirst` of 0 to 255 the stream must begin with that
// byte. kBadFormat when none is found, and the input stays where it was.
int JpegFindStartOfImage(JpegState& state, int expectedFirst, std::int64_t searchLimit,
                         std::array<std::uint8_t, 2>* bytes);

// Puts the input at the next 0xFF that `marker` follows, within `limit` bytes of its position. kBadFormat when there
// is none, and the input stays where it was.
int JpegScanForMarker(JpegState& state, std::uint64_t limit, int marker);

// Reads the headers from `start` within `budget` bytes (each segment costs its length and four), parsing them into the
// state without preparing a decode, up to SOS or EOI. `seen` tells which of DHT, DQT and SOS came. kJpegLs for a
// JPEG-LS frame or its parameters, which no other reader tells apart.
enum QueriedSegment : int {
    kQueriedDht = 1,
    kQueriedDqt = 2,
    kQueriedSos = 4,
};
int JpegQueryHeader(JpegState& state, std::uint64_t start, std::uint64_t budget, int& seen);

// The same after an SOI that the container leaves out.
void JpegReadFrameMarkers(JpegState& state);

// After a scan: reads the markers that follow. True when another scan of the frame begins, false at its end.
bool JpegProcessMarkers(JpegState& state);

// The next marker code at the input, past any fill bytes, or kNoByte when something else comes first.
int JpegReadMarkerCode(JpegInput& input);

// Makes the scan's tables ready for decoding. Fails when the scan names a table that the stream did not define.
void JpegInstallScanTables(JpegState& state);

// Returns how much of the body the tables took: less than all when a marker cuts the last of them short.
std::size_t JpegParseHuffmanTables(DecoderWork& work, ByteSpan body);

} // namespace vorn::jpeg
