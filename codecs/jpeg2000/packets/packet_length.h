// A packet's length as PLT holds it (ISO/IEC 15444-1 A.7.3): seven bits to a byte, the top bit set on all but the last.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"

#include <bit>

namespace vorn::j2k {

inline constexpr int kLengthGroupBits = 7;
inline constexpr int kLengthContinues = 1 << kLengthGroupBits;

inline int PacketLengthSize(std::int64_t length)
{
    return (static_cast<int>(std::bit_width(std::uint64_t(length) | 1)) + kLengthGroupBits - 1) / kLengthGroupBits;
}

inline void PutPacketLength(J2KByteSink& sink, std::int64_t length)
{
    for (int group = PacketLengthSize(length) - 1; group >= 0; --group) {
        const std::int64_t bits = (length >> group * kLengthGroupBits) % kLengthContinues;
        J2KByteSink_PutByte(sink, group > 0 ? bits | kLengthContinues : bits);
    }
}

} // namespace vorn::j2k
