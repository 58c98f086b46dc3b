// Builds the bytes of a marker segment or of a container header, field by field.
#pragma once

#include "codecs/jpeg/io/stream.h"

#include <string_view>
#include <vector>

namespace vorn::jpeg {

// Collects bytes in a growing buffer through calls that can be chained. The wider numbers are
// split into halves down to Byte, which stores them one at a time.
class RecordBuilder {
public:
    RecordBuilder& Byte(std::uint64_t value)
    {
        // The cast keeps the low eight bits, and the splitting calls rely on it: Big16 of 0x1234
        // passes 0x12 and then the whole value, stored as 0x34.
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }

    // The low part must stay below 16, or it spills into the high one.
    RecordBuilder& Nibbles(int high, int low) { return Byte(high << 4 | low); }
    RecordBuilder& Big16(std::uint64_t value) { return Byte(value >> 8).Byte(value); }
    RecordBuilder& Big32(std::uint64_t value) { return Big16(value >> 16).Big16(value); }
    RecordBuilder& Little16(std::uint64_t value) { return Byte(value).Byte(value >> 8); }
    RecordBuilder& Little32(std::uint64_t value) { return Little16(value).Little16(value >> 16); }
    RecordBuilder& Text(std::string_view text) { return Append(text); }
    RecordBuilder& Zeros(std::size_t count) { return Append(std::vector<std::uint8_t>(count)); }

    template <class Bytes>
    RecordBuilder& Append(const Bytes& bytes)
    {
        for (const auto byte : bytes)
            Byte(byte);
        return *this;
    }

    // A view, not a copy: it ends with the builder, and appending more may move the bytes.
    operator ByteSpan() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace vorn::jpeg
