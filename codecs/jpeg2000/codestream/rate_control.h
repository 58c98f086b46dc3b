// Rate control (ISO/IEC 15444-1 J.14): one slope threshold for all code-blocks, the lowest at which the stream fits.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"
#include "codecs/jpeg2000/packets/packet.h"

namespace vorn::j2k {

// The bytes still to be written at this threshold, or some size above the limit. What is not coded yet is taken to be
// like what is. PLT segments and the headers of a tile's further tile-parts are not counted.
std::int64_t J2KCodestream_SimulateSize(J2KCodestream& codestream, int threshold, std::int64_t limit = kNoLimit);

// Fixes the packets of all complete precincts at this threshold.
void J2KCodestream_CommitLayer(J2KCodestream& codestream, int threshold);

// Finds the threshold for a stream of `target` bytes, commits it and returns it. Any size within the tolerance below
// the target ends the search.
int J2KCodestream_AllocateRate(J2KCodestream& codestream, std::int64_t target, float tolerance);

} // namespace vorn::j2k
