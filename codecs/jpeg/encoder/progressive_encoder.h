// Huffman coding of stored blocks, for any scan (T.81, G.1.2). While the work's `countSymbols` is set, the symbols are
// counted and nothing is written.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

void JpegEncodeProgressiveBlock(JpegState& state, int component, const std::int16_t* block);

// Sends the pending end-of-band run, with its correction bits.
void JpegFlushEobRun(JpegState& state, int component);

} // namespace vorn::jpeg
