// The codeword segments of one code-block: arithmetic (ISO/IEC 15444-1 annex C) or raw (D.6), their termination, and
// the fewest bytes from which each pass can be decoded.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"
#include "codecs/jpeg2000/block/kernels.h"

#include <array>
#include <span>

namespace vorn::j2k {

class J2KMqCoder {
public:
    explicit J2KMqCoder(const J2KBlockKernels& kernels) : m_kernels(kernels) {}

    void StartBlock();
    void ResetContexts();
    void StartSegment(bool raw);
    void Encode(std::span<const std::uint8_t> symbols);

    // Takes a snapshot of the registers. Returns about how many bytes the pass added.
    std::uint32_t EndPass();

    // Ends the segment, and gives each of its passes, which are the last of `passes`, its true length.
    void Terminate(bool predictable, std::span<J2KPass> passes);

    // Those of the terminated segments.
    std::span<const std::uint8_t> Bytes() const { return {m_buffer.data() + 1, m_segmentStart - 1}; }

private:
    struct Snapshot {
        J2KMqRegisters registers;
        std::size_t position; // of `registers.next`, which the buffer's growth leaves behind
    };

    std::size_t Position() const { return m_registers.next - m_buffer.data(); }
    void Reserve(std::size_t bytes);
    void PutRawBit(unsigned bit);
    void FlushRaw(bool predictable);
    void FlushArithmetic();
    std::size_t Truncate(const Snapshot& snapshot) const;
    std::size_t ShortestArithmeticEnd(const Snapshot& snapshot) const;
    std::size_t WithoutFinalFF(std::size_t end) const;

    const J2KBlockKernels& m_kernels;
    std::array<std::uint32_t, kContextCount> m_contexts{};
    J2KMqRegisters m_registers{};
    bool m_raw = false;

    // The arithmetic coder begins a byte before its segment. That byte is put back, and the first has a spare one.
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_segmentStart = 1;
    std::uint8_t m_byteInFront = 0;
    std::vector<Snapshot> m_snapshots;
};

} // namespace vorn::j2k
