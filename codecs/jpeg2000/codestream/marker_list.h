// Copies of marker segments, kept in order: the packet lengths and packed headers of PLT, PPM and PPT, or what a
// reader keeps of each tile.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"

#include <list>
#include <vector>

namespace vorn::j2k {

struct J2KMarkerCopy {
    int key = 0; // a tile, or 0 when the list holds one header's segments
    int z = 0;   // the segment's index among its kind: Zplt, Zppm or Zppt
    std::vector<std::uint8_t> payload;
};

using J2KMarkerList = std::list<J2KMarkerCopy>;

// Copies a payload, whose first byte is its Z index, behind every copy of a lower key or Z, and of the same ones.
void J2KMarkerList_AddCopy(J2KMarkerList& list, int key, ByteSpan payload);

// Takes the copies of one key out, in their order.
J2KMarkerList J2KList_RemoveByKey(J2KMarkerList& list, int key);

void J2KMarkerList_Free(J2KMarkerList& list);

} // namespace vorn::j2k
