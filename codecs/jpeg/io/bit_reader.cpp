/*
 * Keeps entropy-coded bytes in a buffer with the stuffing taken out, so that bits can be unpacked
 * without a test for 0xFF. JpegBitReaderFill starts afresh, JpegBitReaderRefill keeps the unread
 * bits and adds to them, and JpegBitReaderStop moves the input back over what was not used. Once a
 * marker or the end of the input sets markerHit, refilling adds nothing.
 */
#include "codecs/jpeg/io/bit_reader.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/markers.h"

namespace vorn::jpeg {
namespace {

constexpr std::size_t kCapacity = 4096;
constexpr std::size_t kZeroTail = JpegBitReader::kSafeBytes + 2 * sizeof(std::uint64_t);

// At a 0xFF: steps over it and returns true if it is data. Otherwise stops at the last 0xFF before the marker code.
bool TakeStuffedByte(JpegInput& input)
{
    while (JpegInputPeek(input, 1) == kMarkerPrefix)
        JpegInputSeek(input, 1);
    if (JpegInputPeek(input, 1) != kStuffedZero)
        return false;
    JpegInputSeek(input, 2);
    return true;
}

// Appends to the `size` bytes that the buffer holds.
void Unstuff(JpegBitReader& reader, JpegInput& input, std::size_t size)
{
    std::uint8_t* const buffer = reader.unstuffed.data();
    while (size < kCapacity && !reader.markerHit) {
        const ByteSpan bytes = JpegInputWindow(input);
        if (bytes.empty() || bytes[0] == kMarkerPrefix) {
            reader.markerHit = bytes.empty() || !TakeStuffedByte(input);
            if (!reader.markerHit)
                buffer[size++] = kMarkerPrefix;
            continue;
        }
        std::size_t count = std::min(bytes.size(), kCapacity - size);
        // The first byte is not a prefix here, so the count stays at least 1 and the loop
        // advances.
        if (const void* prefix = std::memchr(bytes.data(), kMarkerPrefix, count))
            count = static_cast<const std::uint8_t*>(prefix) - bytes.data();
        std::memcpy(buffer + size, bytes.data(), count);
        size += count;
        input.position += count;
    }
    // Reads beyond the data then get zeros, not bytes of an earlier fill.
    std::memset(buffer + size, 0, kZeroTail);
    reader.end = buffer + size;
    reader.unpacker = {buffer};
}

} // namespace

void JpegBitReaderFill(JpegBitReader& reader, JpegInput& input)
{
    reader.unstuffed.resize(kCapacity + kZeroTail);
    reader.markerHit = false;
    Unstuff(reader, input, 0);
}

void JpegBitReaderRefill(JpegBitReader& reader, JpegInput& input)
{
    const std::ptrdiff_t bitsLeft = reader.BitsLeft();
    // A negative count means that more bits were taken than the data held.
    Require(bitsLeft >= 0, kLostSync);
    if (reader.markerHit)
        return;
    // With 13 bits left, 2 bytes are kept, and the Get below drops the 3 bits of them that were
    // already read.
    const std::size_t kept = (bitsLeft + 7) / 8;
    std::memmove(reader.unstuffed.data(), reader.end - kept, kept);
    Unstuff(reader, input, kept);
    reader.unpacker.Get(static_cast<unsigned>(8 * kept - bitsLeft));
}

bool JpegOnlyFillBitsLeft(JpegBitReader& reader, JpegInput& input)
{
    JpegBitReaderEnsure(reader, input);
    if (!reader.markerHit)
        return false;
    // A copy, so the check does not move the reader.
    BitUnpacker bits = reader.unpacker;
    for (std::ptrdiff_t left = reader.BitsLeft(); left > 0; left -= 8) {
        const auto length = static_cast<unsigned>(std::min<std::ptrdiff_t>(left, 8));
        if (bits.Get(length) != (1u << length) - 1)
            return false;
    }
    return true;
}

void JpegBitReaderStop(JpegBitReader& reader, JpegInput& input)
{
    const std::ptrdiff_t unread = std::max<std::ptrdiff_t>(reader.BitsLeft() / 8, 0);
    // A 0xFF in the buffer came from two input bytes, FF 00, so 3 unread bytes with one 0xFF among
    // them go back by 4.
    JpegInputSeek(input, -(unread + std::count(reader.end - unread, reader.end, kMarkerPrefix)));
    reader.unpacker = {reader.end};
    reader.markerHit = true;
}

} // namespace vorn::jpeg
