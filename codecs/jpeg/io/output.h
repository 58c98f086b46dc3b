// The encoder's output: windows of the caller's memory, handed out by its write procedure.
#pragma once

#include "codecs/jpeg/io/stream.h"

#include <functional>

namespace vorn::jpeg {

enum class WriteOperation {
    Exchange = 0,
    Finish = 5,
};

// Exchange: takes the first `complete` bytes of the window it last gave, and gives the one at `position`, or the next
// for kContinue. A result other than 0 ends the encode.
using WriteProcedure =
    std::function<int(WriteOperation, std::size_t complete, std::uint64_t position, std::span<std::uint8_t>& window)>;

struct JpegOutput {
    WriteProcedure writeCallback;
    MaskWindow mask;          // applied as bytes are handed over
    std::uint64_t outPos = 0; // of the window's first byte
    std::span<std::uint8_t> window;
    std::size_t filled = 0;
};

inline std::uint64_t JpegOutputPosition(const JpegOutput& output)
{
    return output.outPos + output.filled;
}

// Hands over what was written. The next window may be empty, which is a failure only if there is more to write.
void JpegOutputRefill(JpegOutput& output);
void JpegOutputSync(JpegOutput& output, std::uint64_t position);
void JpegOutputSeek(JpegOutput& output, std::int64_t delta);
void JpegOutputFinish(JpegOutput& output);

void JpegPutBytes(JpegOutput& output, ByteSpan bytes);
void JpegPutMarker(JpegOutput& output, int marker);

// Writes over the start of the stream, and comes back.
void JpegPutBytesAtStart(JpegOutput& output, ByteSpan bytes);

} // namespace vorn::jpeg
