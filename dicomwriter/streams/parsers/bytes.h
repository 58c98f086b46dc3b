// Bounded reading of the big-endian fields that MPEG and ISO streams are made of.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

using ByteSpan = std::span<const std::uint8_t>;

// At most `count` bytes from the front.
inline ByteSpan Head(ByteSpan bytes, std::size_t count)
{
    return bytes.first(std::min(count, bytes.size()));
}

// What follows the first `count` bytes; nothing when there are no more.
inline ByteSpan Tail(ByteSpan bytes, std::size_t count)
{
    return bytes.subspan(std::min(count, bytes.size()));
}

// A four-character code as it reads from a stream, first letter in the high byte.
constexpr std::uint32_t BoxType(const char (&name)[5])
{
    return std::uint32_t(name[0]) << 24 | std::uint32_t(name[1]) << 16 | std::uint32_t(name[2]) << 8 | name[3];
}

// Reads fields, most significant bit first. Past the end it gives zeros and remembers that it did, so a header is read
// straight through and tested once.
class FieldReader {
public:
    explicit FieldReader(ByteSpan bytes) : m_bytes(bytes) {}

    bool Flag()
    {
        const std::size_t bit = m_position++;
        return bit / 8 < m_bytes.size() && (m_bytes[bit / 8] >> (7 - bit % 8) & 1) != 0;
    }

    // Up to 32 bits.
    std::uint32_t Bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | (Flag() ? 1 : 0);
        return value;
    }

    void Skip(std::size_t bits) { m_position += bits; }

    // Whole bytes, from a byte boundary.
    ByteSpan Bytes(std::size_t count)
    {
        const ByteSpan bytes = Head(Rest(), count);
        Skip(count * 8);
        return bytes;
    }

    ByteSpan Rest() const { return Tail(m_bytes, m_position / 8); }
    bool Overran() const { return m_position > m_bytes.size() * 8; }

private:
    ByteSpan m_bytes;
    std::size_t m_position = 0;
};

// The word at `offset`, with zeros for bytes that lie past the end.
inline std::uint32_t WordAt(ByteSpan bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    for (std::size_t at = offset; at < offset + 4; ++at)
        word = word << 8 | (at < bytes.size() ? bytes[at] : 0);
    return word;
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

} // namespace vorn
