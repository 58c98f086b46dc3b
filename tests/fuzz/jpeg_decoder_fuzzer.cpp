// Decodes any bytes as a JPEG stream into a destination of the size and depth that its frame header states, with the
// options that the first byte chooses. Nothing may be read or written outside the source and the destination.
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/decoder/decoder.h"

#include <cstdlib>
#include <vector>

using namespace vorn::jpeg;

namespace {

constexpr std::int64_t kMaxPixels = 1 << 20; // keeps a run fast; larger frames fail the same checks
constexpr std::uint32_t kOptionChoices[] = {
    0, kDecodeAcceptEarlyEnd, kDecodeFirstImageOnly, kDecodeSwapFields, kDecodeResetEachRow, kDecodeSecondField};

struct Frame {
    int width;
    int height;
    int bitsPerPixel;
};

bool ReadFrame(const std::uint8_t* data, std::size_t size, Frame& frame)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    JpegAttachMemorySource(*state, ByteSpan(data, size));
    if (JpegDecodeBegin(*state) != kOk)
        return false;
    frame = {state->width, state->height, state->bitsPerPixel};
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint32_t options = kOptionChoices[data[0] % std::size(kOptionChoices)];
    const bool asField = data[0] & 0x80;
    ++data;
    --size;
    Frame frame;
    if (!ReadFrame(data, size, frame) || std::int64_t{frame.width} * frame.height > kMaxPixels)
        return 0;
    // A frame twice the image's height makes the image a field of it.
    const int height = asField ? 2 * frame.height : frame.height;
    std::vector<std::uint8_t> pixels(BitmapStride(frame.width, frame.bitsPerPixel) * height);
    const int result = JpegDecodeMemory(data, size, pixels.data(), kFormatDetect, frame.width, height,
                                        frame.bitsPerPixel, nullptr, options);
    if (result != kSuccess && result >= kOk)
        std::abort();
    return 0;
}
