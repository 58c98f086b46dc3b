// The read and write procedures for a stream that lies in one piece of memory.
#pragma once

#include "codecs/jpeg/io/output.h"

namespace vorn::jpeg {

struct JpegState;

struct MemoryStream {
    ByteSpan source;
    std::span<std::uint8_t> target;
    std::size_t memoryPosition = 0;
    std::size_t outputHighWater = 0;
};

int JpegMemoryRead(MemoryStream& memory, std::uint64_t position, std::size_t wanted, ByteSpan& window);

// Gives kOutputFull when it is asked for room, with nothing to take, and has none left.
int JpegMemoryWrite(MemoryStream& memory, std::size_t complete, std::uint64_t position,
                    std::span<std::uint8_t>& window);

void JpegAttachMemorySource(JpegState& state, ByteSpan source);
void JpegAttachMemoryTarget(JpegState& state, std::span<std::uint8_t> target);

} // namespace vorn::jpeg
