// Hand-made stream bytes, for what no encoder at hand produces.
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"
#include "tests/support/files.h"

#include <bit>

namespace vorn::test {

inline Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes whole;
    for (const Bytes& part : parts)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

inline Bytes Copy(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// An MPEG audio frame of the given size: its four header bytes, then silence.
inline Bytes AudioFrame(std::uint32_t header, std::size_t size)
{
    Bytes frame;
    AppendBigEndian(frame, header, 4);
    frame.resize(size);
    return frame;
}

// A unit behind a start code, written field by field and ended by a stop bit.
class Unit {
public:
    explicit Unit(std::uint8_t code) : m_bytes{0, 0, 1, code} {}

    Unit& Bits(int count, std::uint32_t value)
    {
        for (int bit = count - 1; bit >= 0; --bit, ++m_bitCount) {
            if (m_bitCount % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= (value >> bit & 1) << (7 - m_bitCount % 8);
        }
        return *this;
    }

    Unit& Ue(std::uint32_t value) { return Bits(2 * std::bit_width(value + 1) - 1, value + 1); }

    operator Bytes() const { return Unit(*this).Bits(1, 1).m_bytes; }

private:
    Bytes m_bytes;
    int m_bitCount = 0;
};

} // namespace vorn::test
