// Writes the bits of one NAL unit (H.264, 7.2 and 7.4.1).
#pragma once

#include "tests/support/files.h"

#include <bit>

namespace vorn::test {

class BitWriter {
public:
    BitWriter& U(int count, std::uint64_t value)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            if (Aligned())
                m_bytes.push_back(0);
            m_bytes.back() |= ((value >> bit) & 1) << (7 - m_count++ % 8);
        }
        return *this;
    }

    BitWriter& Flag(bool value) { return U(1, value); }
    BitWriter& Ue(std::uint64_t value) { return U(2 * static_cast<int>(std::bit_width(value + 1)) - 1, value + 1); }
    BitWriter& Se(std::int64_t value) { return Ue(value > 0 ? 2 * value - 1 : -2 * value); }

    bool Aligned() const { return m_count % 8 == 0; }
    int BitCount() const { return static_cast<int>(m_count); }

    // The bits so far, the last byte filled with zeros.
    const Bytes& Payload() const { return m_bytes; }

    // The whole unit: header byte, the bits so far, the stop bit, and emulation prevention.
    Bytes Unit(int type, int refIdc = 3) const
    {
        Bytes unit{static_cast<std::uint8_t>(refIdc << 5 | type)};
        int zeros = 0;
        const Bytes payload = BitWriter(*this).Flag(true).m_bytes;
        for (const std::uint8_t byte : payload) {
            if (zeros == 2 && byte <= 3) {
                unit.push_back(3);
                zeros = 0;
            }
            unit.push_back(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        return unit;
    }

private:
    Bytes m_bytes;
    std::size_t m_count = 0;
};

} // namespace vorn::test
