// Entropy-coded bits on their way out. They are packed into a small buffer of the writer's own, without any test, and
// stuffed (T.81, F.1.2.3) as they move on to the output. So no window is too small, and none is ever overrun.
#pragma once

#include "codecs/jpeg/io/output.h"

#include <vector>

namespace vorn::jpeg {

// A hot loop works on a copy, which the compiler keeps in registers.
struct BitPacker {
    static constexpr int kMaxBits = 56;

    // `value` has no bit set above its `length` bits.
    void Put(std::uint64_t value, unsigned length)
    {
        bitBuffer = bitBuffer << length | value;
        bitCount += length;
        StoreBigEndian64(cursor, std::rotr(bitBuffer, static_cast<int>(bitCount)));
        cursor += bitCount / 8;
        bitCount %= 8;
    }

    std::uint8_t* cursor = nullptr;
    std::uint64_t bitBuffer = 0; // the pending bits are its lowest
    unsigned bitCount = 0;
};

struct JpegBitWriter {
    std::vector<std::uint8_t> packed;
    BitPacker packer;
};

// Empties the writer for an entropy-coded segment: no bit pending and nothing packed. What it held is dropped.
void JpegBitWriterStart(JpegBitWriter& writer);

// Makes room for the packer to put that many bytes.
void JpegBitWriterRoom(JpegBitWriter& writer, JpegOutput& output, std::size_t bytes);

// Puts the low bits of the value, 32 at most.
void JpegPutBits(JpegBitWriter& writer, JpegOutput& output, std::uint32_t value, unsigned length);

// Pads to a byte with 1-bits and moves everything to the output, where a marker may then follow.
void JpegFlushBits(JpegBitWriter& writer, JpegOutput& output);

} // namespace vorn::jpeg
