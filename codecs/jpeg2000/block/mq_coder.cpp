/*
 * Turns symbols into the bytes of a code-block's segments and works out how many of them each pass
 * needs. A block calls J2KMq_StartBlock once, then for each segment J2KMq_StartSegment, the
 * encoding of its passes with a J2KMq_Snapshot after each, and J2KMq_Terminate. Termination
 * flushes the registers, finds from the snapshots where each pass may end, and sets where the next
 * segment starts. All state is in J2KMqCoder, whose registers point into its buffer, so growing
 * the buffer during a segment has to move that pointer too.
 */
#include "codecs/jpeg2000/block/mq_coder.h"

#include "codecs/jpeg2000/block/mq_encode.h"

namespace vorn::j2k {
namespace {

// A decision shifts out 15 bits at most, and a byte takes 7 or more.
constexpr std::size_t kMaxBytesPerSymbol = 3;
constexpr std::size_t kMaxFlushBytes = 8;

// An end of the coding interval, as its distance from the bytes that have been read, in units of the next byte.
class IntervalEnd {
public:
    IntervalEnd(std::uint32_t held, std::uint32_t bits) : m_whole(held + (bits >> kCarryBit)), m_fraction(bits) {}

    // The ones that a decoder reads past the end come to just under 256 of these units. They lie
    // in the interval when the lower end is not beyond the byte and the upper end is.
    bool BeyondNextByte() const { return m_whole > 0xFF; }

    void Read(std::uint8_t byte, int bits)
    {
        // The bits from kCarryBit up are already counted in m_whole and would be counted twice.
        // The whole part is signed because a byte can exceed the lower end.
        m_fraction &= (1U << kCarryBit) - 1;
        m_whole = (m_whole - (byte << (8 - bits))) * (1 << bits) + (m_fraction >> (kCarryBit - bits));
        m_fraction <<= bits;
    }

private:
    std::int64_t m_whole;
    std::uint32_t m_fraction;
};

std::size_t Position(const J2KMqCoder& coder)
{
    return coder.registers.next - coder.buffer.data();
}

void Reserve(J2KMqCoder& coder, std::size_t bytes)
{
    // Resizing may move the storage, so the write position is kept as an offset and turned into a
    // pointer again.
    const std::size_t position = Position(coder);
    if (coder.buffer.size() < position + bytes) {
        coder.buffer.resize(position + bytes);
        coder.registers.next = coder.buffer.data() + position;
    }
}

// Pads with ones, which a decoder supplies by itself, or with the pattern that D.6 prescribes.
void FlushRaw(J2KMqCoder& coder, bool predictable)
{
    J2KMqRegisters& registers = coder.registers;
    // The count is 8 only before a segment's first bit, because a full byte stays in `held` until
    // another bit arrives. At 0 there is still a byte to write.
    if (registers.ct == 8)
        return;
    // With the pattern, three free bits become 0, 1, 0. If that leaves 0xFF, the loop goes on
    // through one more byte of seven bits, so the segment does not end in 0xFF.
    for (unsigned bit = 0; registers.ct > 0 || (predictable && registers.held == 0xFF); bit ^= 1)
        J2KMq_PutRawBit(coder, predictable ? bit : 1);
    *registers.next++ = static_cast<std::uint8_t>(registers.held);
}

// D.4.2: pushes out every bit down to the top bit of the interval's width.
void FlushArithmetic(J2KMqRegisters& registers)
{
    // The step uses the count that J2KMq_ByteOut has just set. With 5 bits free, 7 are left; one
    // byte goes out, 7 - 8 ends the loop, and the last byte follows below.
    for (int bitsLeft = 12 - registers.ct; bitsLeft > 0; bitsLeft -= registers.ct) {
        registers.c <<= registers.ct;
        J2KMq_ByteOut(registers);
    }
    registers.c <<= registers.ct;
    J2KMq_ByteOut(registers);
}

// A decoder reads ones beyond the end. Bytes are taken until that value lies inside the snapshot's interval.
std::size_t ShortestArithmeticEnd(const J2KMqCoder& coder, const J2KMqSnapshot& snapshot)
{
    const J2KMqRegisters& registers = snapshot.registers;
    IntervalEnd lower(registers.held, registers.c << registers.ct);
    IntervalEnd upper(registers.held, (registers.c + registers.a) << registers.ct);
    std::size_t end = snapshot.position;
    // The bytes from the snapshot's position on are read as finally written, with later carries in
    // them, so the segment must be flushed first.
    for (int bits = 8; lower.BeyondNextByte() || !upper.BeyondNextByte(); ++end) {
        lower.Read(coder.buffer[end], bits);
        upper.Read(coder.buffer[end], bits);
        bits = coder.buffer[end] == 0xFF ? 7 : 8;
    }
    return end;
}

std::size_t WithoutFinalFF(const J2KMqCoder& coder, std::size_t end)
{
    return end > coder.segmentStart && coder.buffer[end - 1] == 0xFF ? end - 1 : end;
}

} // namespace

void J2KMq_StartBlock(J2KMqCoder& coder)
{
    coder.segmentStart = 1;
    coder.buffer.resize(std::max(coder.buffer.size(), kMaxFlushBytes));
}

void J2KBlockCoder_ResetContexts(J2KMqCoder& coder)
{
    coder.contexts.fill(J2KMq_InitContext(0, 0));
    coder.contexts[kZeroContexts] = J2KMq_InitContext(4, 0);
    coder.contexts[kRunContext] = J2KMq_InitContext(3, 0);
    coder.contexts[kUniformContext] = J2KMq_InitContext(kUniformState, 0);
}

void J2KMq_StartSegment(J2KMqCoder& coder, bool raw)
{
    std::uint8_t* start = coder.buffer.data() + coder.segmentStart;
    coder.raw = raw;
    // The arithmetic coder's first byte out lands on the last byte of the segment before, which is
    // therefore saved here.
    coder.byteInFront = start[-1];
    coder.registers = raw ? J2KMqRegisters{0, 0, 8, 0, start} : J2KMqRegisters{0x8000, 0, 12, 0, start - 1};
    coder.snapshots.clear();
}

void J2KMq_EncodeSymbols(J2KMqCoder& coder, std::span<const std::uint8_t> symbols)
{
    // The encoder writes through its pointer without checking for room, so the worst case is
    // reserved beforehand, with enough left for a flush to follow.
    Reserve(coder, symbols.size() * kMaxBytesPerSymbol + kMaxFlushBytes);
    if (!coder.raw)
        return coder.kernels.encode(coder.registers, coder.contexts.data(), symbols.data(), symbols.size());
    for (const std::uint8_t symbol : symbols)
        J2KMq_PutRawBit(coder, symbol & 1);
}

void J2KMq_PutRawBit(J2KMqCoder& coder, unsigned bit)
{
    J2KMqRegisters& registers = coder.registers;
    if (registers.ct == 0) {
        *registers.next++ = static_cast<std::uint8_t>(registers.held);
        // Seven bits after 0xFF leave the top bit of the next byte zero.
        registers.ct = registers.held == 0xFF ? 7 : 8;
        registers.held = 0;
    }
    registers.held = registers.held << 1 | bit;
    --registers.ct;
}

std::uint32_t J2KMq_Snapshot(J2KMqCoder& coder)
{
    const std::size_t previous =
        coder.snapshots.empty() ? coder.segmentStart - !coder.raw : coder.snapshots.back().position;
    coder.snapshots.push_back({coder.registers, Position(coder)});
    return static_cast<std::uint32_t>(Position(coder) - previous);
}

std::size_t J2KMq_Truncate(const J2KMqCoder& coder, const J2KMqSnapshot& snapshot)
{
    // Bits still in `held` need one more byte, even when it is full.
    const std::size_t rawEnd = snapshot.position + (snapshot.registers.ct != 8);
    std::size_t end = WithoutFinalFF(coder, coder.raw ? rawEnd : ShortestArithmeticEnd(coder, snapshot));
    // These pairs, too, are nothing but ones.
    while (end >= coder.segmentStart + 2 && coder.buffer[end - 2] == 0xFF && coder.buffer[end - 1] == 0x7F)
        end -= 2;
    return end;
}

void J2KMq_Terminate(J2KMqCoder& coder, bool predictable, std::span<J2KPass> passes)
{
    if (coder.raw)
        FlushRaw(coder, predictable);
    else
        FlushArithmetic(coder.registers);

    const std::size_t segmentEnd =
        predictable ? WithoutFinalFF(coder, Position(coder)) : J2KMq_Truncate(coder, coder.snapshots.back());
    passes = passes.last(coder.snapshots.size());
    std::size_t end = segmentEnd;
    for (std::size_t pass = passes.size(); pass-- > 0;) {
        // Ends are found for each pass by itself and may fall out of order. With a segment from 10
        // to 38 and a first pass that ends at 40, the limit gives lengths 28 and 0 instead of a
        // negative one.
        const std::size_t start =
            pass > 0 ? std::min(J2KMq_Truncate(coder, coder.snapshots[pass - 1]), end) : coder.segmentStart;
        passes[pass].length = static_cast<std::uint32_t>(end - start);
        end = start;
    }
    // This waits until the lengths are known, because the search for a pass's end may begin at
    // this position and needs the byte that the coder wrote there.
    coder.buffer[coder.segmentStart - 1] = coder.byteInFront;
    coder.segmentStart = segmentEnd;
}

} // namespace vorn::j2k
