/*
 * Copies the encoder's bytes into windows that the write procedure hands out. The stream position
 * is the window's start plus what has been filled; when the window is full, or the position must
 * change, the filled part is masked in place and exchanged for a new window.
 */
#include "codecs/jpeg/io/output.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/markers.h"

namespace vorn::jpeg {
namespace {

void JpegOutputWindow(JpegOutput& output, std::uint64_t position)
{
    // Masking depends on the stream position, so it comes before outPos moves and while the bytes
    // are still ours.
    JpegUnmaskRange(output.window.first(output.filled), output.outPos, output.mask);
    Check(output.writeCallback(WriteOperation::Exchange, output.filled, position, output.window));
    // Must precede the reset of the count, which is part of the position.
    output.outPos = position == kContinue ? JpegOutputPosition(output) : position;
    output.filled = 0;
}

std::span<std::uint8_t> FreeBytes(JpegOutput& output)
{
    if (output.filled == output.window.size())
        JpegOutputRefill(output);
    // An empty window may just follow the handover, so room is asked for once more with nothing to
    // hand over. A second empty one is a failure.
    if (output.window.empty())
        JpegOutputWindow(output, kContinue);
    Require(!output.window.empty(), kPrematureEnd);
    return output.window.subspan(output.filled);
}

} // namespace

void JpegOutputRefill(JpegOutput& output)
{
    if (output.filled != 0)
        JpegOutputWindow(output, kContinue);
}

void JpegOutputSync(JpegOutput& output, std::uint64_t position)
{
    if (position == JpegOutputPosition(output))
        return;
    // What was written is handed over at its old place first; the seek then goes out with a count
    // of zero.
    JpegOutputRefill(output);
    JpegOutputWindow(output, position);
}

void JpegOutputSeek(JpegOutput& output, std::int64_t delta)
{
    JpegOutputSync(output, JpegOutputPosition(output) + delta);
}

void JpegOutputFinish(JpegOutput& output)
{
    // No count goes along, so bytes still in the window must have been handed over by
    // JpegOutputRefill before.
    std::span<std::uint8_t> none;
    Check(output.writeCallback(WriteOperation::Finish, 0, kContinue, none));
}

void JpegPutBytes(JpegOutput& output, ByteSpan bytes)
{
    while (!bytes.empty()) {
        const std::span<std::uint8_t> room = FreeBytes(output);
        const std::size_t count = std::min(room.size(), bytes.size());
        std::memcpy(room.data(), bytes.data(), count);
        output.filled += count;
        bytes = bytes.subspan(count);
    }
}

void JpegPutMarker(JpegOutput& output, int marker)
{
    const std::uint8_t bytes[] = {kMarkerPrefix, static_cast<std::uint8_t>(marker)};
    JpegPutBytes(output, bytes);
}

void JpegPutBytesAtStart(JpegOutput& output, ByteSpan bytes)
{
    // The end is noted before the jump, as the position then follows the rewritten bytes.
    const std::uint64_t end = JpegOutputPosition(output);
    JpegOutputSync(output, 0);
    JpegPutBytes(output, bytes);
    JpegOutputSync(output, end);
}

} // namespace vorn::jpeg
