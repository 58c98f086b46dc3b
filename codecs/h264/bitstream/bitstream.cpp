/*
 * Copies a payload into the reader's own zero-padded buffer and reads the exp-Golomb codes too
 * long for the inline path of ue_v.
 */
#include "codecs/h264/bitstream/bitstream.h"

namespace vorn::h264 {

void Bitstream::Load(const std::uint8_t* payload, int length)
{
    Require(length <= kMaxLength);
    const int used = RBSPtoSODB(payload, length);
    const std::size_t needed = static_cast<std::size_t>(used) + kPadding;
    if (streamBuffer.size() < needed)
        streamBuffer.resize(needed);
    // The zeros let Peek load eight bytes even from the furthest position that Skip allows.
    std::fill_n(std::copy_n(payload, used, streamBuffer.begin()), kPadding, 0);

    frame_bitoffset = 0;
    bitstream_length = used;
    // Two bytes ending in 0x28 give 16 - 1 - 3 = 12.
    stop_bit = used == 0 ? 0 : 8 * used - 1 - std::countr_zero(payload[used - 1]);
}

void Bitstream::Load(const NALU& nalu)
{
    Require(nalu.len >= 1 && nalu.len <= nalu.max_size);
    Load(nalu.buf.get() + 1, nalu.len - 1);
}

Bitstream* clear_bitstream(Bitstream* bits)
{
    bits->frame_bitoffset = bits->bitstream_length = bits->stop_bit = 0;
    std::fill_n(bits->streamBuffer.begin(), Bitstream::kPadding, 0);
    return bits;
}

std::uint32_t read_long_exp_golomb(Bitstream& bits)
{
    const int zeros = std::countl_zero(bits.Peek());
    if (zeros == 32) {
        // Lands one bit past the end, which is what Overrun tests for.
        bits.Skip(8 * bits.bitstream_length + 1 - bits.frame_bitoffset);
        return 0;
    }
    bits.Skip(zeros);
    return u_v(zeros + 1, bits) - 1;
}

} // namespace vorn::h264
