// The bounded bit reader through which every payload is read (H.264, 7.2 and 9.1).
#pragma once

#include "codecs/h264/support/error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vorn::h264 {

// Holds a copy of one payload. Behind its end it reads zeros, and remembers that it did.
struct Bitstream {
    static constexpr int kPadding = 16;
    static constexpr int kMaxLength = 1 << 27; // keeps bit positions within an int

    int frame_bitoffset = 0;
    int bitstream_length = 0; // in bytes
    int stop_bit = 0;         // the position of rbsp_stop_one_bit
    std::vector<std::uint8_t> streamBuffer = std::vector<std::uint8_t>(kPadding);

    // Takes a payload up to its last byte that is not zero, and starts at its first bit.
    void Load(const std::uint8_t* payload, int length);
    void Load(const NALU& nalu);

    // The next 32 bits, the first in the top bit.
    std::uint32_t Peek() const
    {
        std::uint64_t window;
        std::memcpy(&window, streamBuffer.data() + (frame_bitoffset >> 3), sizeof window);
        return static_cast<std::uint32_t>(__builtin_bswap64(window) << (frame_bitoffset & 7) >> 32);
    }

    void Skip(int bits) { frame_bitoffset = std::min(frame_bitoffset + bits, 8 * bitstream_length + 1); }
    void AlignToByte() { Skip(-frame_bitoffset & 7); }
    bool Overrun() const { return frame_bitoffset > 8 * bitstream_length; }
};

Bitstream* clear_bitstream(Bitstream* bits);

inline bool more_rbsp_data(const Bitstream& bits)
{
    return bits.frame_bitoffset < bits.stop_bit;
}

// The next 0 to 32 bits, without moving.
inline std::uint32_t show_bits(int count, const Bitstream& bits)
{
    return static_cast<std::uint32_t>(std::uint64_t{bits.Peek()} << count >> 32);
}

inline std::uint32_t u_v(int count, Bitstream& bits)
{
    const std::uint32_t value = show_bits(count, bits);
    bits.Skip(count);
    return value;
}

inline bool u_1(Bitstream& bits)
{
    return u_v(1, bits) != 0;
}

// A code of more than 31 leading zeros has no 32-bit value: it reads as 0 and counts as an overrun.
std::uint32_t read_long_exp_golomb(Bitstream& bits);

inline std::uint32_t ue_v(Bitstream& bits)
{
    const std::uint32_t window = bits.Peek();
    if (window < 1u << 16) [[unlikely]]
        return read_long_exp_golomb(bits);
    const int length = 2 * std::countl_zero(window) + 1;
    bits.Skip(length);
    return (window >> (32 - length)) - 1;
}

// Table 9-3: 0, 1, -1, 2, -2 ...
inline std::int32_t signed_code_value(std::uint32_t codeNum)
{
    const auto magnitude = static_cast<std::int32_t>(codeNum >> 1);
    return codeNum & 1 ? static_cast<std::int32_t>(magnitude + 1u) : -magnitude;
}

inline std::int32_t se_v(Bitstream& bits)
{
    return signed_code_value(ue_v(bits));
}

// The checked forms refuse the unit when the value is out of range.
inline int ue_v(Bitstream& bits, int max)
{
    const std::uint32_t value = ue_v(bits);
    Require(value <= static_cast<std::uint32_t>(max));
    return static_cast<int>(value);
}

inline int se_v(Bitstream& bits, int min, int max)
{
    const std::int32_t value = se_v(bits);
    Require(value >= min && value <= max);
    return value;
}

} // namespace vorn::h264
