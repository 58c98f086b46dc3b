// Decodes any bytes as an Annex B stream, through every entry point a caller uses. The decoder must refuse what is
// broken and go on; what it outputs must lie within the frames it describes.
#include "tests/codecs/h264/annexb_decoder.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const vorn::test::Bytes stream(data, data + size);
    vorn::test::DecodeAnnexB(stream);
    return 0;
}
