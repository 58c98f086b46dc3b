/*
 * Serves the decoder bytes at a freely movable position. Seeking changes a number and nothing
 * else; the next look at the window finds out whether the bytes at hand cover it and calls the
 * read procedure if not. The caller's bytes stay as given, and where the mask overlaps them the
 * window is a private unmasked copy.
 */
#include "codecs/jpeg/io/input.h"

#include "codecs/jpeg/core/failure.h"

namespace vorn::jpeg {
namespace {

constexpr std::size_t kRequestSize = 1 << 20;

// A shorter step forward is read through, so a source that cannot seek gets by.
constexpr std::uint64_t kShortestSeek = 512;

// Starts from the given bytes again, so it can be repeated with another mask while the same window
// is at hand.
void JpegUnmaskPending(JpegInput& input)
{
    input.window = input.given;
    if (!input.mask.Overlaps(input.inPos, input.given.size()))
        return;
    input.unmasked.assign(input.given.begin(), input.given.end());
    JpegUnmaskRange(input.unmasked, input.inPos, input.mask);
    input.window = input.unmasked;
}

void JpegInputRefill(JpegInput& input)
{
    const std::uint64_t windowEnd = input.inPos + input.given.size();
    // With a window ending at 1000, position 1300 reads on from 1000, while 1600 or anything
    // before 1000 is requested by its number.
    const bool readOn = input.position >= windowEnd && input.position - windowEnd < kShortestSeek;
    input.inPos = readOn ? windowEnd : input.position;
    input.window = input.given = {};
    Check(input.readCallback(readOn ? kContinue : input.position, kRequestSize, input.given));
    JpegUnmaskPending(input);
}

bool JpegInputEnsure(JpegInput& input)
{
    // Takes several turns when a short step forward is read through, or when the source gives
    // small windows.
    while (input.position < input.inPos || input.position - input.inPos >= input.window.size()) {
        JpegInputRefill(input);
        if (input.window.empty())
            return false;
    }
    return true;
}

} // namespace

void JpegInputRewind(JpegInput& input)
{
    input.mask = {};
    input.runLimit = kEndOfStream;
    input.position = 0;
    input.window = input.given = {};
    input.inPos = kEndOfStream; // so that the first request names its position
}

void JpegSetMaskWindow(JpegInput& input, const MaskWindow& mask)
{
    input.mask = mask;
    JpegUnmaskPending(input);
}

ByteSpan JpegInputWindow(JpegInput& input)
{
    if (input.position >= input.runLimit || !JpegInputEnsure(input))
        return {};
    const ByteSpan rest = input.window.subspan(input.position - input.inPos);
    // The window may reach beyond the current tile, so it is cut at the run limit.
    return rest.first(std::min<std::uint64_t>(rest.size(), input.runLimit - input.position));
}

int JpegInputPeek(JpegInput& input, int ahead)
{
    // Looking past the window replaces it. The next read at the old position then requests that
    // earlier position by number.
    JpegInputSeek(input, ahead);
    const ByteSpan bytes = JpegInputWindow(input);
    JpegInputSeek(input, -ahead);
    return bytes.empty() ? kNoByte : bytes[0];
}

int JpegInputByte(JpegInput& input)
{
    const int byte = JpegInputPeek(input);
    JpegInputSeek(input, byte == kNoByte ? 0 : 1);
    return byte;
}

ByteSpan JpegInputReadBytes(JpegInput& input, std::size_t count, int shortCode)
{
    // The result is a view of this buffer, so the next call overwrites it.
    std::vector<std::uint8_t>& copy = input.markerBuffer;
    copy.clear();
    while (copy.size() < count) {
        const ByteSpan bytes = JpegInputWindow(input);
        Require(!bytes.empty(), shortCode);
        const ByteSpan taken = bytes.first(std::min(bytes.size(), count - copy.size()));
        copy.insert(copy.end(), taken.begin(), taken.end());
        input.position += taken.size();
    }
    return copy;
}

} // namespace vorn::jpeg
