// Entropy-coded bits on their way in. The data is unstuffed into a small buffer of the reader's own, up to the next
// marker and with zeros behind, so a whole block is decoded without a test; an overrun is noticed afterwards.
#pragma once

#include "codecs/jpeg/io/input.h"

namespace vorn::jpeg {

// A hot loop works on a copy, which the compiler keeps in registers.
struct BitUnpacker {
    static constexpr int kMinBits = 56;

    // Brings the buffer up to kMinBits at least.
    void Fill()
    {
        bitBuffer |= LoadBigEndian64(cursor) >> bitCount;
        cursor += (63 - bitCount) / 8;
        bitCount |= kMinBits;
    }

    std::uint32_t Peek(unsigned length) const { return static_cast<std::uint32_t>(bitBuffer >> 1 >> (63 - length)); }

    void Drop(unsigned length)
    {
        bitBuffer <<= length;
        bitCount -= length;
    }

    std::uint32_t Get(unsigned length)
    {
        Fill();
        const std::uint32_t value = Peek(length);
        Drop(length);
        return value;
    }

    const std::uint8_t* cursor = nullptr;
    std::uint64_t bitBuffer = 0; // the next bit is its highest
    unsigned bitCount = 0;
};

struct JpegBitReader {
    // What JpegBitReaderEnsure lets the unpacker take: a block of 64 codes with their extra bits, and more.
    static constexpr std::ptrdiff_t kSafeBytes = 320;

    // Negative after an overrun.
    std::ptrdiff_t BitsLeft() const { return 8 * (end - unpacker.cursor) + unpacker.bitCount; }

    std::vector<std::uint8_t> unstuffed;
    const std::uint8_t* end = nullptr;
    BitUnpacker unpacker;
    bool markerHit = false; // or the end of the data: nothing follows what is unstuffed
};

// Starts reading at the input's position.
void JpegBitReaderFill(JpegBitReader& reader, JpegInput& input);

// Unstuffs more data. Fails with kLostSync after an overrun.
void JpegBitReaderRefill(JpegBitReader& reader, JpegInput& input);

inline void JpegBitReaderEnsure(JpegBitReader& reader, JpegInput& input)
{
    if (reader.end - reader.unpacker.cursor < JpegBitReader::kSafeBytes) [[unlikely]]
        JpegBitReaderRefill(reader, input);
}

// Whether nothing is left before the marker but the 1-bits that pad a byte.
bool JpegOnlyFillBitsLeft(JpegBitReader& reader, JpegInput& input);

// Hands the whole bytes that were not read back to the input.
void JpegBitReaderStop(JpegBitReader& reader, JpegInput& input);

} // namespace vorn::jpeg
