// h264tool [--repeat N] IN.264 OUT.yuv
// Decodes an Annex B stream and writes every frame in output order, cropped, as planar 4:2:0.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/driver.h"

#include <cstdio>
#include <stdexcept>

namespace {

using namespace vorn::test;

void Run(Driver& driver)
{
    const auto& arguments = driver.Arguments();
    if (arguments.size() != 2)
        throw std::runtime_error("usage: h264tool [--repeat N] IN.264 OUT.yuv");
    const Bytes stream = ReadBytes(arguments[0]);
    // Each run keeps the frames in one buffer, which later runs reuse.
    Bytes yuv;
    DecodedStream decoded;
    driver.Time([&] {
        yuv.clear();
        decoded = DecodeAnnexB(stream, [&](const DecodedFrame& frame) { frame.AppendCropped(yuv); });
    });
    WriteBytes(arguments[1], yuv);
    if (decoded.refusedUnits != 0)
        std::fprintf(stderr, "%d units refused\n", decoded.refusedUnits);
}

} // namespace

int main(int argc, char** argv)
{
    return Driver::Main(argc, argv, Run);
}
