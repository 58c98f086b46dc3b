// Written MBAFF frames, judged by FFmpeg: pairs of field and frame macroblocks side by side, skip runs across pairs,
// slices that start at any pair, and the filter's edges at slice borders.
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264w;

PictureSpec Frame(SliceType type, int frameNum, int poc, int nalRefIdc, int active = 2)
{
    PictureSpec picture;
    picture.header = UnfilteredSlice(type, frameNum, poc, nalRefIdc);
    picture.header.deltaPocBottom = 1;
    picture.header.activeL0 = type == SliceType::I ? 0 : active;
    picture.header.activeL1 = type == SliceType::B ? active : 0;
    picture.slices = 3;
    return picture;
}

// An IDR frame of I_PCM pairs, P frames over it and B frames between them, all MBAFF; 5 x 3 pairs, so that the
// slices start mid-row. With CABAC the P frames hold I_PCM and P_Skip macroblocks, and there are no B frames.
StreamSpec MbaffFrames(bool cabac = false)
{
    StreamSpec spec;
    spec.sps.profile = 77;
    spec.sps.widthMbs = 5;
    spec.sps.heightMapUnits = 3;
    spec.sps.frameMbsOnly = false;
    spec.sps.mbaff = true;
    spec.sps.maxRefFrames = 3;
    spec.sps.maxReorderFrames = 2;
    spec.sps.maxDecFrameBuffering = 3;
    spec.pps.emplace_back().bottomFieldPicOrderInFramePresent = true;
    std::vector<PictureSpec>& p = spec.pictures;
    p.push_back(Frame(SliceType::I, 0, 0, 3));
    p.back().header.idr = true;
    p.push_back(Frame(SliceType::P, 1, 12, 2, 1));
    p.push_back(Frame(SliceType::B, 2, 4, 0, 1));
    p.push_back(Frame(SliceType::P, 2, 24, 2));
    p.push_back(Frame(SliceType::B, 3, 16, 0));
    p.back().header.directSpatial = false;
    if (cabac) {
        // More pairs and pictures, to meet each way in which the contexts of the pairs' flags and skips are chosen.
        spec.pps[0].cabac = true;
        spec.sps.widthMbs = 8;
        spec.sps.heightMapUnits = 4;
        std::erase_if(p, [](const PictureSpec& picture) { return picture.header.type == SliceType::B; });
        for (int frameNum = 3; frameNum < 8; ++frameNum)
            p.push_back(Frame(SliceType::P, frameNum, 12 * frameNum, 2));
    }
    return spec;
}

class H264MbaffWriter : public testing::TestWithParam<bool> {};

TEST_P(H264MbaffWriter, FfmpegPlacesTheWrittenPairs)
{
    const StreamSpec spec = MbaffFrames(GetParam());
    const Judged judged = DecodeWithFfmpeg(AnnexB(WriteStream(spec)));
    EXPECT_EQ(judged.complaints, "");
    const Bytes& source = SourceOf(spec, 0).yuv;
    ASSERT_EQ(judged.yuv.size(), source.size() * spec.pictures.size());
    // The IDR frame holds I_PCM pairs of both kinds alone: its samples are the written ones, line for line.
    EXPECT_TRUE(std::equal(source.begin(), source.end(), judged.yuv.begin()));
}

TEST_P(H264MbaffWriter, DecodeAsFfmpegDoes)
{
    const StreamSpec spec = MbaffFrames(GetParam());
    ExpectDecodedAsFfmpegDoes(AnnexB(WriteStream(spec)), static_cast<int>(spec.pictures.size()));
}

INSTANTIATE_TEST_SUITE_P(EntropyCoders, H264MbaffWriter, testing::Bool(),
                         [](const auto& info) { return info.param ? "Cabac" : "Cavlc"; });

// The same frames filtered, in four slices whose borders cut rows of pairs, each slice at another QP: the filter
// changes samples on both kinds of edge, and at the borders too unless disable_deblocking_filter_idc 2 keeps it
// inside each slice (8.7).
StreamSpec FilteredMbaffFrames(int disableDeblocking)
{
    StreamSpec spec = MbaffFrames();
    spec.pps[0].initQp = 34;
    for (PictureSpec& picture : spec.pictures) {
        picture.header.disableDeblocking = disableDeblocking;
        picture.slices = 4;
        picture.sliceQpStep = 4;
    }
    return spec;
}

TEST(H264MbaffDeblocking, FiltersWithinSlicesAsFfmpegDoes)
{
    Bytes decodedBy[3];
    for (const int idc : {0, 1, 2}) {
        SCOPED_TRACE(idc);
        decodedBy[idc] = ExpectDecodedAsFfmpegDoes(AnnexB(WriteStream(FilteredMbaffFrames(idc))), 5);
    }
    // Each setting filters other edges: none, all of them, or all but the slice borders.
    EXPECT_FALSE(decodedBy[2] == decodedBy[1]);
    EXPECT_FALSE(decodedBy[2] == decodedBy[0]);
}

} // namespace
} // namespace vorn::test
