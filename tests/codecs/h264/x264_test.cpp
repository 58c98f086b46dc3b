// Streams that x264 makes of camera footage, held to the frames that x264 itself reconstructed.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn::test {
namespace {

struct Encoding {
    const char* name;
    const char* options;
    int width;
    int height;
    int frames;
    bool pixelsChecked; // false while the decoder lacks the tools that the stream uses
};

// x264's own reconstruction is the reference: the standard makes every conforming decoder reproduce it exactly.
struct Reference {
    Bytes stream;
    Bytes yuv;
};

Reference Encode(const Encoding& encoding)
{
    const Scratch scratch;
    const std::string size = std::to_string(encoding.width) + "x" + std::to_string(encoding.height);
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=" + size, "-frames:v", encoding.frames,
             "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    RunTool({"x264 --quiet --threads 1 --input-res", size, encoding.options, "--dump-yuv", scratch / "x264.yuv", "-o",
             scratch / "stream.264", scratch / "source.yuv"});
    return {ReadBytes(scratch / "stream.264"), ReadBytes(scratch / "x264.yuv")};
}

const Encoding kEncodings[] = {
    {"BaselineIntra", "--profile baseline --keyint 1 --qp 26", 176, 144, 5, true},
    {"BaselineP", "--profile baseline --keyint 30 --ref 3", 352, 288, 8, true},
    {"MainB", "--profile main --bframes 3 --b-pyramid normal --ref 4", 320, 240, 12, false},
    {"CroppedMain", "--profile main --bframes 2", 200, 120, 6, false},
};

class H264X264 : public testing::TestWithParam<Encoding> {};

TEST_P(H264X264, EqualsTheEncodersReconstruction)
{
    const Encoding& encoding = GetParam();
    const Reference reference = Encode(encoding);
    const DecodedStream decoded = DecodeAnnexB(reference.stream);
    const std::size_t frameBytes = static_cast<std::size_t>(encoding.width) * encoding.height * 3 / 2;
    ASSERT_EQ(reference.yuv.size(), frameBytes * encoding.frames);
    EXPECT_EQ(decoded.frames, encoding.frames);
    EXPECT_EQ(decoded.yuv.size(), reference.yuv.size());
    EXPECT_TRUE(std::ranges::is_sorted(decoded.pocs)) << "frames out of order";
    if (!encoding.pixelsChecked)
        GTEST_SKIP() << "samples not compared: the decoder lacks the macroblock layer";
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_TRUE(decoded.yuv == reference.yuv);
}

INSTANTIATE_TEST_SUITE_P(Streams, H264X264, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test
