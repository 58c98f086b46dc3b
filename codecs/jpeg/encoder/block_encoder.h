// Huffman coding of sequential blocks (T.81, F.1.2).
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// Codes the blocks of `count` MCUs, with the restart markers that fall due.
void JpegEncodeMcus(JpegState& state, const std::int16_t* blocks, int count);

} // namespace vorn::jpeg
