// VFQZRU.DLL as it is shipped.
#include "companions/include/vorn_companions.h"
#include "tests/codecs/jpeg/bitmap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <bit>

namespace vorn::test {
namespace {

// Compares the library's output with the bitmap's own encoding at the same quality and format: a
// request for two fields must give those very bytes, and a buffer one byte short must be refused.
TEST(JpegSaveBuffer, GivesOneImageEvenWhenAskedForTwoFields)
{
    const HMODULE library = LoadLibraryA(VORN_COMPRESSION_DLL);
    ASSERT_NE(library, nullptr);
    const auto saveBuffer =
        reinterpret_cast<decltype(&fltSaveBuffer)>(reinterpret_cast<void*>(GetProcAddress(library, "fltSaveBuffer")));
    ASSERT_NE(saveBuffer, nullptr);

    const JpegBitmap bitmap(Noise(33, 20, 3));
    const auto header = std::bit_cast<BITMAPINFOHEADER>(bitmap.header);
    const Bytes expected = bitmap.Encode(jpeg::kFormatJpeg422, 25);
    // The size passed in is the room in the buffer, taken anew from the stream on each call, so
    // after the pop_back the same call offers one byte less.
    const auto save = [&](Bytes& stream) {
        auto size = static_cast<std::uint32_t>(stream.size());
        return saveBuffer(bitmap.pixels.data(), &header, stream.data(), &size, 25, jpeg::kEncodeTwoFields,
                          jpeg::kFormatJpeg422, nullptr, 0);
    };
    Bytes stream(expected.size());
    EXPECT_EQ(save(stream), jpeg::kSuccess);
    EXPECT_EQ(stream, expected);
    stream.pop_back();
    EXPECT_EQ(save(stream), jpeg::kOutputFull);
    FreeLibrary(library);
}

} // namespace
} // namespace vorn::test
