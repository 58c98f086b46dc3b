/*
 * Moves packed entropy-coded bits to the output, with a zero byte stuffed after each marker prefix
 * on the way. Callers reserve room first, then pack; the buffer is drained when it runs short and
 * once more at the flush. Up to seven bits wait in the packer across a drain, and they reach the
 * buffer with the next Put.
 */
#include "codecs/jpeg/io/bit_writer.h"

#include "codecs/jpeg/core/markers.h"

namespace vorn::jpeg {
namespace {

constexpr std::size_t kUsualCapacity = 16 * 1024;
constexpr std::size_t kOverhang = 2 * sizeof(std::uint64_t); // the pending bits, and the packer's whole-word store

void Drain(JpegBitWriter& writer, JpegOutput& output)
{
    static constexpr std::uint8_t kStuffing[] = {kStuffedZero};
    ByteSpan rest(writer.packed.data(), writer.packer.cursor);
    while (!rest.empty()) {
        const auto* prefix = static_cast<const std::uint8_t*>(std::memchr(rest.data(), kMarkerPrefix, rest.size()));
        const std::size_t count = prefix ? prefix + 1 - rest.data() : rest.size();
        JpegPutBytes(output, rest.first(count));
        if (prefix)
            JpegPutBytes(output, kStuffing);
        rest = rest.subspan(count);
    }
    // Just the cursor goes back. The packer's bit buffer and count stay, so a code split by a
    // drain goes on unbroken.
    writer.packer.cursor = writer.packed.data();
}

} // namespace

void JpegBitWriterStart(JpegBitWriter& writer)
{
    writer.packer = {writer.packed.data()};
}

void JpegBitWriterRoom(JpegBitWriter& writer, JpegOutput& output, std::size_t bytes)
{
    const std::size_t used = writer.packer.cursor - writer.packed.data();
    if (used + bytes + kOverhang <= writer.packed.size())
        return;
    Drain(writer, output);
    writer.packed.resize(std::max(writer.packed.size(), kUsualCapacity + bytes));
    // The resize may have moved the buffer, which leaves the old cursor dangling.
    writer.packer.cursor = writer.packed.data();
}

void JpegPutBits(JpegBitWriter& writer, JpegOutput& output, std::uint32_t value, unsigned length)
{
    JpegBitWriterRoom(writer, output, sizeof value);
    // The mask is made in 64 bits because a length of 32 would overflow a 32-bit shift.
    writer.packer.Put(value & ((std::uint64_t{1} << length) - 1), length);
}

void JpegFlushBits(JpegBitWriter& writer, JpegOutput& output)
{
    // With 3 bits pending this adds 5 ones; with none pending the outer remainder turns 8 into 0.
    JpegPutBits(writer, output, 0xFF, (8 - writer.packer.bitCount) % 8);
    Drain(writer, output);
}

} // namespace vorn::jpeg
