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

    bool BeyondNextByte() const { return m_whole > 0xFF; }

    void Read(std::uint8_t byte, int bits)
    {
        m_fraction &= (1U << kCarryBit) - 1;
        m_whole = (m_whole - (byte << (8 - bits))) * (1 << bits) + (m_fraction >> (kCarryBit - bits));
        m_fraction <<= bits;
    }

private:
    std::int64_t m_whole;
    std::uint32_t m_fraction;
};

} // namespace

void J2KMqCoder::StartBlock()
{
    m_segmentStart = 1;
    m_buffer.resize(std::max(m_buffer.size(), kMaxFlushBytes));
}

// Table D.7.
void J2KMqCoder::ResetContexts()
{
    m_contexts.fill(J2KMq_InitContext(0, 0));
    m_contexts[kZeroContexts] = J2KMq_InitContext(4, 0);
    m_contexts[kRunContext] = J2KMq_InitContext(3, 0);
    m_contexts[kUniformContext] = J2KMq_InitContext(kUniformState, 0);
}

void J2KMqCoder::StartSegment(bool raw)
{
    std::uint8_t* start = m_buffer.data() + m_segmentStart;
    m_raw = raw;
    m_byteInFront = start[-1];
    m_registers = raw ? J2KMqRegisters{0, 0, 8, 0, start} : J2KMqRegisters{0x8000, 0, 12, 0, start - 1};
    m_snapshots.clear();
}

void J2KMqCoder::Reserve(std::size_t bytes)
{
    const std::size_t position = Position();
    if (m_buffer.size() < position + bytes) {
        m_buffer.resize(position + bytes);
        m_registers.next = m_buffer.data() + position;
    }
}

void J2KMqCoder::Encode(std::span<const std::uint8_t> symbols)
{
    Reserve(symbols.size() * kMaxBytesPerSymbol + kMaxFlushBytes);
    if (!m_raw)
        return m_kernels.encode(m_registers, m_contexts.data(), symbols.data(), symbols.size());
    for (const std::uint8_t symbol : symbols)
        PutRawBit(symbol & 1);
}

void J2KMqCoder::PutRawBit(unsigned bit)
{
    if (m_registers.ct == 0) {
        *m_registers.next++ = static_cast<std::uint8_t>(m_registers.held);
        m_registers.ct = m_registers.held == 0xFF ? 7 : 8;
        m_registers.held = 0;
    }
    m_registers.held = m_registers.held << 1 | bit;
    --m_registers.ct;
}

std::uint32_t J2KMqCoder::EndPass()
{
    const std::size_t previous = m_snapshots.empty() ? m_segmentStart - !m_raw : m_snapshots.back().position;
    m_snapshots.push_back({m_registers, Position()});
    return static_cast<std::uint32_t>(Position() - previous);
}

// Pads with ones, which a decoder supplies by itself, or with the pattern that D.6 prescribes.
void J2KMqCoder::FlushRaw(bool predictable)
{
    if (m_registers.ct == 8)
        return;
    for (unsigned bit = 0; m_registers.ct > 0 || (predictable && m_registers.held == 0xFF); bit ^= 1)
        PutRawBit(predictable ? bit : 1);
    *m_registers.next++ = static_cast<std::uint8_t>(m_registers.held);
}

// D.4.2: pushes out every bit down to the top bit of the interval's width.
void J2KMqCoder::FlushArithmetic()
{
    for (int bitsLeft = 12 - m_registers.ct; bitsLeft > 0; bitsLeft -= m_registers.ct) {
        m_registers.c <<= m_registers.ct;
        J2KMq_ByteOut(m_registers);
    }
    m_registers.c <<= m_registers.ct;
    J2KMq_ByteOut(m_registers);
}

// A decoder reads ones beyond the end. Bytes are taken until that value lies inside the snapshot's interval.
std::size_t J2KMqCoder::ShortestArithmeticEnd(const Snapshot& snapshot) const
{
    const J2KMqRegisters& coder = snapshot.registers;
    IntervalEnd lower(coder.held, coder.c << coder.ct);
    IntervalEnd upper(coder.held, (coder.c + coder.a) << coder.ct);
    std::size_t end = snapshot.position;
    for (int bits = 8; lower.BeyondNextByte() || !upper.BeyondNextByte(); ++end) {
        lower.Read(m_buffer[end], bits);
        upper.Read(m_buffer[end], bits);
        bits = m_buffer[end] == 0xFF ? 7 : 8;
    }
    return end;
}

std::size_t J2KMqCoder::WithoutFinalFF(std::size_t end) const
{
    return end > m_segmentStart && m_buffer[end - 1] == 0xFF ? end - 1 : end;
}

std::size_t J2KMqCoder::Truncate(const Snapshot& snapshot) const
{
    const std::size_t rawEnd = snapshot.position + (snapshot.registers.ct != 8);
    std::size_t end = WithoutFinalFF(m_raw ? rawEnd : ShortestArithmeticEnd(snapshot));
    // These pairs, too, are nothing but ones.
    while (end >= m_segmentStart + 2 && m_buffer[end - 2] == 0xFF && m_buffer[end - 1] == 0x7F)
        end -= 2;
    return end;
}

void J2KMqCoder::Terminate(bool predictable, std::span<J2KPass> passes)
{
    if (m_raw)
        FlushRaw(predictable);
    else
        FlushArithmetic();

    const std::size_t segmentEnd = predictable ? WithoutFinalFF(Position()) : Truncate(m_snapshots.back());
    passes = passes.last(m_snapshots.size());
    std::size_t end = segmentEnd;
    for (std::size_t pass = passes.size(); pass-- > 0;) {
        const std::size_t start = pass > 0 ? std::min(Truncate(m_snapshots[pass - 1]), end) : m_segmentStart;
        passes[pass].length = static_cast<std::uint32_t>(end - start);
        end = start;
    }
    m_buffer[m_segmentStart - 1] = m_byteInFront;
    m_segmentStart = segmentEnd;
}

} // namespace vorn::j2k
