// The bits of a packet header (ISO/IEC 15444-1 B.10.1): a byte that follows 0xFF holds only seven.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"

namespace vorn::j2k {

struct J2KHeaderBits {
    J2KByteSink& sink;
    unsigned pending = 0;
    int free = 8;
};

inline void J2KHeaderBits_PutBit(J2KHeaderBits& bits, bool bit)
{
    if (bits.free == 0) {
        J2KByteSink_PutByte(bits.sink, bits.pending);
        bits.free = bits.pending == 0xFF ? 7 : 8;
        bits.pending = 0;
    }
    bits.pending = bits.pending << 1 | bit;
    --bits.free;
}

inline void J2KHeaderBits_PutBits(J2KHeaderBits& bits, std::uint64_t value, int count)
{
    while (count-- > 0)
        J2KHeaderBits_PutBit(bits, value >> count & 1);
}

// A header must not end with 0xFF.
inline void J2KHeaderBits_Finish(J2KHeaderBits& bits)
{
    const unsigned last = bits.pending << bits.free;
    J2KByteSink_PutByte(bits.sink, last);
    if (last == 0xFF)
        J2KByteSink_PutByte(bits.sink, 0);
}

} // namespace vorn::j2k
