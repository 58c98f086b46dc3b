// The decoder's frame driver: one JpegDecodeBegin, then JpegDecodeRows.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Resets the state to decode `source` as JpegDecodeMemory does, for a caller that drives the frame driver itself.
// The format codes are JpegDecodeMemory's; kBadFormat for a TIFF file, or a raw QZR stream without its record.
int JpegOpenMemorySource(JpegState& state, ByteSpan source, int format = kFormatDetect,
                         const JpegRawFormat* rawFormat = nullptr);

// Reads the headers up to the first scan and matches the frame to the caller's pixels; allocates nothing large, so
// that the caller can check the frame against its destination first.
int JpegDecodeBegin(JpegState& state);

// Reads the headers, as JpegDecodeBegin does, and prepares nothing: the frame's size and coding are in the state.
// kJpegLs for a JPEG-LS stream.
int JpegReadHeaderOnly(JpegState& state);

// Decodes the whole image into `rows`, one for each of its lines. `progress` receives the rectangle delivered.
// kLostSync when the data ended before the last MCU; the rows decoded by then are in place.
int JpegDecodeRows(JpegState& state, DestinationRows rows, JpegScanProgress& progress);

// Decodes the image whose first scan the input is at: the frame, or one tile of a tiled image.
void JpegDecodeImage(JpegState& state, DestinationRows rows);

// Four components are CMYK or YCCK, by the Adobe segment.
void JpegSetFourComponentKind(JpegState& state);

// Where the image's data ended: the first byte that the decode did not read.
std::uint64_t JpegDecodedLength(const JpegState& state);

} // namespace vorn::jpeg
