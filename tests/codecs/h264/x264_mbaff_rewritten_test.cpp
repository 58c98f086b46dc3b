// x264's MBAFF streams with headers that x264 never writes: explicit weighted bi-prediction in the B slices, and
// deblocking that stops at slice edges. FFmpeg judges every byte of every frame; that the rewritten stream decodes
// otherwise than the stream as x264 wrote it shows that the rewritten fields took effect.
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
#include "tests/codecs/h264/header_rewriter.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/x264_interlaced.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using h264rw::Deblocking;
using h264rw::Rewrite;

struct RewrittenCase {
    const char* name;
    const char* options;
    Rewrite rewrite;
    int frames;
};

// Slices that stop at their own edges with offsets of both signs, and between them one that filters across them, so
// that a filtered edge borders an unfiltered one in the same frame.
const std::vector<Deblocking> kSliceEdges = {{2, 0, 0}, {2, 3, -2}, {0, -1, 2}, {2, -3, 3}};
const std::vector<Deblocking> kOnlySliceEdges = {{2, 1, 1}, {2, -2, 3}, {2, 3, -3}};

void PrintTo(const RewrittenCase& c, std::ostream* out)
{
    *out << c.name;
}

// The rewriter itself: headers written anew with nothing changed, and the slice data spliced behind them, give the
// pictures of the stream as x264 wrote it.
TEST(H264HeaderRewriter, KeepsEveryPictureWhenNothingChanges)
{
    for (const char* options : {"--tff --bframes 3 --b-pyramid normal --ref 4 --slices 3 --no-cabac --weightp 2",
                                "--bff --bframes 3 --b-pyramid normal --ref 4 --slices 3 --deblock -2:1"}) {
        const Bytes original = EncodeInterlaced(options, 352, 288, 8);
        const Bytes rewritten = h264rw::RewriteStream(original, {});
        EXPECT_FALSE(rewritten == original) << options << ": the headers were not written anew";
        const h264w::Judged judged = h264w::DecodeWithFfmpeg(rewritten);
        EXPECT_EQ(judged.complaints, "") << options;
        EXPECT_TRUE(judged.yuv == h264w::DecodeWithFfmpeg(original).yuv) << options;
    }
}

class H264X264MbaffRewritten : public testing::TestWithParam<RewrittenCase> {};

TEST_P(H264X264MbaffRewritten, DecodesAsFfmpegDoes)
{
    const RewrittenCase& c = GetParam();
    const Bytes original = EncodeInterlaced(c.options, 352, 288, c.frames);
    const Bytes rewritten = h264rw::RewriteStream(original, c.rewrite);
    const Bytes judged = ExpectDecodedAsFfmpegDoes(rewritten, c.frames);

    const h264w::Judged unchanged = h264w::DecodeWithFfmpeg(original);
    ASSERT_EQ(unchanged.yuv.size(), judged.size());
    EXPECT_FALSE(unchanged.yuv == judged) << "the rewritten headers changed nothing";
}

const RewrittenCase kCases[] = {
    {"ExplicitBipredCavlcTff",
     "--tff --bframes 3 --b-pyramid normal --ref 4 --direct spatial --no-cabac",
     {.explicitBipred = true, .deblocking = {}},
     12},
    {"ExplicitBipredCabacBff",
     "--bff --bframes 3 --b-pyramid normal --ref 4 --direct temporal --weightp 2",
     {.explicitBipred = true, .deblocking = {}},
     12},
    {"ExplicitBipredCabacTffSlices",
     "--tff --bframes 2 --ref 3 --direct spatial --slices 3 --partitions all",
     {.explicitBipred = true, .deblocking = {}},
     10},
    {"SliceEdgesCavlcTff",
     "--tff --bframes 3 --b-pyramid normal --ref 4 --slices 4 --no-cabac",
     {.explicitBipred = false, .deblocking = kSliceEdges},
     10},
    {"SliceEdgesCabacBff",
     "--bff --bframes 3 --b-pyramid normal --ref 4 --slices 3 --direct temporal",
     {.explicitBipred = false, .deblocking = kOnlySliceEdges},
     10},
    {"SliceEdgesIntraCabacTff",
     "--tff --keyint 1 --qp 32 --slices 5",
     {.explicitBipred = false, .deblocking = kSliceEdges},
     3},
    {"BothCavlcBff",
     "--bff --bframes 2 --ref 3 --slices 3 --no-cabac --weightp 2",
     {.explicitBipred = true, .deblocking = kOnlySliceEdges},
     10},
    {"BothCabacTff",
     "--tff --bframes 3 --b-pyramid normal --ref 4 --slices 4 --constrained-intra",
     {.explicitBipred = true, .deblocking = kSliceEdges},
     10},
};

INSTANTIATE_TEST_SUITE_P(Streams, H264X264MbaffRewritten, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test
