// The codeword segments of one code-block: arithmetic (ISO/IEC 15444-1 annex C) or raw (D.6), their termination, and
// the fewest bytes from which each pass can be decoded.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"
#include "codecs/jpeg2000/block/kernels.h"

#include <array>
#include <span>

namespace vorn::j2k {

// The registers as a pass left them.
struct J2KMqSnapshot {
    J2KMqRegisters registers;
    std::size_t position; // of `registers.next`, which the buffer's growth leaves behind
};

// Keeps its buffers from block to block.
struct J2KMqCoder {
    explicit J2KMqCoder(const J2KBlockKernels& kernels) : kernels(kernels) {}

    const J2KBlockKernels& kernels;
    std::array<std::uint32_t, kContextCount> contexts{};
    J2KMqRegisters registers{};
    bool raw = false;

    // The arithmetic coder begins a byte before its segment. That byte is put back, and the first has a spare one.
    std::vector<std::uint8_t> buffer;
    std::size_t segmentStart = 1;
    std::uint8_t byteInFront = 0;
    std::vector<J2KMqSnapshot> snapshots; // of the open segment's passes
};

void J2KMq_StartBlock(J2KMqCoder& coder);
// Table D.7.
void J2KBlockCoder_ResetContexts(J2KMqCoder& coder);
void J2KMq_StartSegment(J2KMqCoder& coder, bool raw);
// The decisions of a pass, each a context and the decision in its low bit; a raw segment writes the bits alone.
void J2KMq_EncodeSymbols(J2KMqCoder& coder, std::span<const std::uint8_t> symbols);
void J2KMq_PutRawBit(J2KMqCoder& coder, unsigned bit);

// Takes a snapshot of the registers at the end of a pass. Returns about how many bytes the pass added.
std::uint32_t J2KMq_Snapshot(J2KMqCoder& coder);

// Ends the segment, and gives each of its passes, which are the last of `passes`, its true length.
void J2KMq_Terminate(J2KMqCoder& coder, bool predictable, std::span<J2KPass> passes);

// The end of the fewest bytes from which a decoder reaches the snapshot's state.
std::size_t J2KMq_Truncate(const J2KMqCoder& coder, const J2KMqSnapshot& snapshot);

// Those of the terminated segments.
inline std::span<const std::uint8_t> J2KMq_Bytes(const J2KMqCoder& coder)
{
    return {coder.buffer.data() + 1, coder.segmentStart - 1};
}

} // namespace vorn::j2k
