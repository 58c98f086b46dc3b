// Huffman coding of sequential blocks (T.81, F.1.2).
#pragma once

#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/io/bit_writer.h"
#include "codecs/jpeg/tables/huffman_table.h"

namespace vorn::jpeg {

// Codes one block with the component's DC predictor, which takes the block's DC (T.81, F.1.2.1 and
// F.1.2.2). The packer must have room for the block: 4 bytes a coefficient at most.
template <class Coefficient>
void JpegEncodeBlock(BitPacker& bits, const Coefficient* block, int& predictor, const EncoderCodes& dc,
                     const EncoderCodes& ac);

// Every transform of the codec writes 16-bit coefficients; the 32-bit form codes the same values held wider, in the
// same bits.
inline constexpr auto JpegEncodeBlock16 = JpegEncodeBlock<std::int16_t>;
inline constexpr auto JpegEncodeBlock32 = JpegEncodeBlock<std::int32_t>;

// Codes the blocks of `count` MCUs, with the restart markers that fall due.
void JpegEncodeMcus(JpegState& state, const std::int16_t* blocks, int count);

} // namespace vorn::jpeg
