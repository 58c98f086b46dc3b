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
// JpegQueryHeader (marker_reader.h) also tells a JPEG-LS stream apart.
int JpegReadHeaderOnly(JpegState& state);

// The image comes in limit rectangles, as many as the band memory budget (`bands.bandMemory`) or the band size lets
// the caller's rows hold at once. Before each call `bands.limit`, cut to `region`, is the part of the region that the
// call delivers: `rows` holds its lines, each starting at its left edge, and may be reused once the call returns.
// `progress` receives that rectangle, or an empty one when the image is done; limits outside the region are decoded
// without being delivered. A progressive image comes from its coefficients once its scans are read, and also after
// each scan that `progressiveDisplay` names, as the scans so far give it; `phase` is Phase::FinalOutput while the
// last of these passes runs. A tiled image's limits hold whole tiles or lie in one: only the tiles that hold pixels
// of the region are read, and a progressive tile comes from its coefficients alone.
//
// Where the data loses step with its restart markers (a code that no table has, a marker due that is missing or has
// another number), the call stops and returns kLostSync with the phase unchanged; `progress` is the limit's part of
// the region. The next call, with the same rows, looks for the restart marker where the data can be followed again,
// paints the MCUs lost before it with a checker pattern (JpegFillChecker), and goes on; a progressive image
// shows an MCU that any scan lost as lost. The call that finds the image done returns kLostSync when the data ended
// before the last MCU (of any tile), with the rest painted as lost; every row has been delivered by then.
int JpegDecodeRows(JpegState& state, DestinationRows rows, JpegScanProgress& progress);

// Calls JpegDecodeRows until the image is done, with the rows of each limit taken from `image`, whose rows hold the
// region: image[0] is its top line, and each row starts at its left edge. It resumes after each loss of step and
// delivers every row, and answers kLostSync at the end when the data lost step anywhere or ended early, so that a
// caller can tell a damaged image from a whole one.
int JpegDecodeImage(JpegState& state, DestinationRows image);

// Before the first rows: decodes only the first `height` lines, as for a field whose stream holds a frame's height.
int JpegDecodeSetHeight(JpegState& state, int height);

// Four components are CMYK or YCCK, by the Adobe segment.
void JpegSetFourComponentKind(JpegState& state);

// Where the image's data ended: the first byte that the decode did not read.
std::uint64_t JpegDecodedLength(const JpegState& state);

} // namespace vorn::jpeg
