// jpegtool [--repeat N] encode IN.pnm OUT.jpg FORMAT QUALITY [OPTIONS]
// jpegtool [--repeat N] decode IN.jpg OUT.pnm [OPTIONS]
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "tests/codecs/jpeg/bitmap.h"
#include "tests/support/driver.h"

#include <memory>
#include <stdexcept>

namespace {

using namespace vorn::jpeg;
using namespace vorn::test;
using Arguments = std::vector<std::string>;

void Expect(int result, int expected)
{
    if (result != expected)
        throw std::runtime_error("the codec gave " + std::to_string(result));
}

std::uint32_t Options(const Arguments& arguments, std::size_t index)
{
    return index < arguments.size() ? std::stoul(arguments[index], nullptr, 0) : 0;
}

// Lossless coding of noise takes about twice the bitmap's bytes; the room is not touched until it is written.
std::size_t StreamRoom(const JpegBitmap& bitmap)
{
    constexpr std::size_t kHeaders = 1 << 16;
    return 3 * bitmap.pixels.size() + kHeaders;
}

void Encode(Driver& driver, const Arguments& arguments)
{
    const JpegBitmap bitmap = ReadPnmBitmap(arguments[1]);
    const int format = std::stoi(arguments[3]);
    const int quality = std::stoi(arguments[4]);
    const std::uint32_t options = Options(arguments, 5);
    const std::size_t room = StreamRoom(bitmap);
    const auto stream = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    std::uint32_t size = 0;
    driver.Time([&] {
        size = static_cast<std::uint32_t>(room);
        Expect(JpegEncodeMemory(bitmap.pixels.data(), &bitmap.header, stream.get(), &size, quality, options, format),
               kSuccess);
    });
    WriteBytes(arguments[2], std::span(stream.get(), size));
}

struct Frame {
    JpegBitmap bitmap;
    int sampleBits; // what the PNM file's largest value says
};

// The destination takes the frame's size and depth from its headers, which the decoder reads first.
Frame Destination(const Bytes& stream)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    Expect(JpegOpenMemorySource(*state, stream), kOk);
    Expect(JpegReadHeaderOnly(*state), kOk);
    // Samples of more than 8 bits go to words, which a PNM file holds.
    const int bitsPerPixel = state->componentCount == 1 ? (state->precision == 8 ? 8 : 16) : 24;
    const int sampleBits = state->Has(kLossless) ? state->codingPrecision : state->precision;
    return {JpegBitmap(state->width, -state->height, bitsPerPixel), sampleBits};
}

void Decode(Driver& driver, const Arguments& arguments)
{
    const Bytes stream = ReadBytes(arguments[1]);
    const std::uint32_t options = Options(arguments, 3);
    Frame frame = Destination(stream);
    driver.Time([&] { Expect(frame.bitmap.Decode(stream, options), kSuccess); });
    WritePnmBitmap(arguments[2], frame.bitmap, frame.sampleBits);
}

void Run(Driver& driver)
{
    const Arguments& arguments = driver.Arguments();
    if (arguments.size() >= 5 && arguments[0] == "encode")
        Encode(driver, arguments);
    else if (arguments.size() >= 3 && arguments[0] == "decode")
        Decode(driver, arguments);
    else
        throw std::runtime_error("usage: jpegtool [--repeat N] encode IN.pnm OUT.jpg FORMAT QUALITY [OPTIONS]\n"
                                 "       jpegtool [--repeat N] decode IN.jpg OUT.pnm [OPTIONS]");
}

} // namespace

int main(int argc, char** argv)
{
    return Driver::Main(argc, argv, Run);
}
