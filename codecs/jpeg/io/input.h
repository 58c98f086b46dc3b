// The decoder's input: windows of the caller's bytes, handed out by its read procedure, and never written to.
#pragma once

#include "codecs/jpeg/io/stream.h"

#include <functional>
#include <vector>

namespace vorn::jpeg {

// Gives the bytes at `position`, or the next for kContinue: more or fewer than `wanted`, and none at the end. They stay
// valid until the next call. A result other than 0 ends the decode.
using ReadProcedure = std::function<int(std::uint64_t position, std::size_t wanted, ByteSpan& window)>;

inline constexpr int kNoByte = -1;

struct JpegInput {
    ReadProcedure readCallback;
    MaskWindow mask;
    std::uint64_t runLimit = kEndOfStream; // where the current tile ends

    std::uint64_t position = 0; // of the next byte; the window follows it on demand
    std::uint64_t inPos = 0;    // of the window's first byte
    ByteSpan given;
    ByteSpan window; // the same bytes, or an unmasked copy
    std::vector<std::uint8_t> unmasked;
    std::vector<std::uint8_t> markerBuffer;
};

// Forgets the window and goes to the start of the stream.
void JpegInputRewind(JpegInput& input);
void JpegSetMaskWindow(JpegInput& input, const MaskWindow& mask);

// The bytes at hand from the current position on, without taking them. None at the end of the data.
ByteSpan JpegInputWindow(JpegInput& input);

inline void JpegInputSeek(JpegInput& input, std::int64_t delta)
{
    input.position += delta;
}

// These two give kNoByte at the end of the data.
int JpegInputPeek(JpegInput& input, int ahead = 0);
int JpegInputByte(JpegInput& input);

// Copies the next bytes into the marker buffer. Fails with `shortCode` when the data ends first.
ByteSpan JpegInputReadBytes(JpegInput& input, std::size_t count, int shortCode);

} // namespace vorn::jpeg
