// The bits of a packet header (ISO/IEC 15444-1 B.10.1), read back: a byte that follows 0xFF carries only seven.
#pragma once

#include "codecs/jpeg2000/base/byte_source.h"
#include "codecs/jpeg2000/base/error.h"

namespace vorn::j2k {

struct J2KBitReader {
    J2KByteSource& source;
    unsigned byte = 0;
    int left = 0;
};

// A header that runs past its bytes is damaged.
inline bool J2KBitReader_GetBit(J2KBitReader& reader)
{
    if (reader.left == 0) {
        Require(!J2KByteSource_IsExhausted(reader.source), kUnreadable);
        reader.left = reader.byte == 0xFF ? 7 : 8;
        reader.byte = static_cast<unsigned>(J2KByteSource_GetByte(reader.source));
    }
    return (reader.byte >> --reader.left & 1) != 0;
}

inline std::uint32_t J2KBitReader_GetBits(J2KBitReader& reader, int count)
{
    std::uint32_t value = 0;
    while (count-- > 0)
        value = value << 1 | static_cast<std::uint32_t>(J2KBitReader_GetBit(reader));
    return value;
}

// A header whose last byte is 0xFF is followed by one more, whose stuffed bit would otherwise be left unread.
inline void J2KBitReader_Align(J2KBitReader& reader)
{
    if (reader.byte == 0xFF)
        J2KBitReader_GetBits(reader, 7);
    reader.left = 0;
}

} // namespace vorn::j2k
