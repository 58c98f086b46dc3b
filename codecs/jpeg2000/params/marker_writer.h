// Parameter objects as marker segments (ISO/IEC 15444-1 A.5 to A.9). A value that cannot be read is written as 0.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"
#include "codecs/jpeg2000/params/store.h"

namespace vorn::j2k {

// Writes the segments of the main header or of one tile-part's header, but none that would only repeat what a reader
// knows by then. Returns their size.
std::int64_t J2KParams_WriteMarkers(J2KParamCluster& cluster, J2KByteSink& sink, int tile, int tilePart);

// The field widths of a TLM segment, whose entries are filled in as the tile-parts are written.
struct J2KTlmLayout {
    int entries;
    int indexSize;
    int lengthSize;
};

// Nothing unless a TLM segment is asked for.
std::optional<J2KTlmLayout> J2KTlmParams_GetLayout(const J2KParams& tlm);

// What a mirrored canvas has to be moved by for its tile origin to be positive, with every partition left in place.
J2KPoint J2KSizParams_OriginShift(const J2KParams& siz);

} // namespace vorn::j2k
