// The one bounded reader of untrusted fields: those of a marker segment or of a container header.
#pragma once

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/io/stream.h"

#include <string_view>

namespace vorn::jpeg {

// Walks forward through a span, with the bounds test for all reads gathered in Take. Numbers,
// nibbles and matched text go through it, so a short input fails with the code chosen at
// construction. The spans it returns are views of the caller's bytes and last no longer than
// those.
class RecordReader {
public:
    struct NibblePair {
        int high;
        int low;
    };

    // Reading past the end fails with `shortCode`.
    explicit RecordReader(ByteSpan bytes, int shortCode = kBadFormat) : m_rest(bytes), m_shortCode(shortCode) {}

    std::size_t Left() const { return m_rest.size(); }
    ByteSpan Rest() const { return m_rest; }

    ByteSpan Take(std::size_t count)
    {
        // Tested before the rest is moved, so a failed read consumes nothing.
        Require(count <= Left(), m_shortCode);
        const ByteSpan taken = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return taken;
    }

    // Takes the text if it comes next.
    bool Accept(std::string_view text)
    {
        // The size is compared first, which keeps the comparison from reading past the end.
        const bool found = text.size() <= Left() && std::memcmp(m_rest.data(), text.data(), text.size()) == 0;
        Take(found ? text.size() : 0);
        return found;
    }

    int Byte() { return Take(1)[0]; }
    int Big16() { return static_cast<int>(Number(2, std::endian::big)); }
    int Little16() { return static_cast<int>(Number(2, std::endian::little)); }
    std::uint32_t Big32() { return Number(4, std::endian::big); }
    std::uint32_t Little32() { return Number(4, std::endian::little); }

    NibblePair Nibbles()
    {
        // A byte of 0x21 gives high 2 and low 1.
        const int byte = Byte();
        return {byte >> 4, byte & 0x0F};
    }

private:
    std::uint32_t Number(std::size_t size, std::endian order)
    {
        const ByteSpan bytes = Take(size);
        std::uint32_t value = 0;
        // The most significant byte goes in first, so little-endian input is walked from its last
        // byte: 34 12 gives 0x12, then 0x1234.
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | bytes[order == std::endian::big ? i : size - 1 - i];
        return value;
    }

    ByteSpan m_rest;
    int m_shortCode;
};

} // namespace vorn::jpeg
