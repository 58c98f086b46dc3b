// Direct prediction across frames and fields: B frames whose co-located picture is a field pair, and B fields whose
// co-located picture is a field of a coded frame, judged by FFmpeg; and a field whose pair is lost.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn::test {
namespace {

using namespace h264w;

PictureSpec Picture(SliceType type, int structure, int frameNum, int poc, int active, bool spatial)
{
    PictureSpec picture;
    SliceHeader& header = picture.header;
    header.type = type;
    header.field = structure != 0;
    header.bottom = structure == 2;
    header.frameNum = frameNum;
    header.pocLsb = poc;
    header.deltaPocBottom = 1;
    header.nalRefIdc = type == SliceType::B ? 0 : 2;
    header.activeL0 = type == SliceType::I ? 0 : active;
    header.activeL1 = type == SliceType::B ? active : 0;
    header.directSpatial = spatial;
    picture.slices = 2;
    return picture;
}

// 0 frame, 1 top field, 2 bottom field.
StreamSpec MixedDirect(bool spatial, int weightedBipredIdc = 0)
{
    StreamSpec spec;
    spec.sps.profile = 77;
    spec.sps.widthMbs = 5;
    spec.sps.heightMapUnits = 2;
    spec.sps.frameMbsOnly = false;
    spec.sps.maxRefFrames = 4;
    spec.sps.maxReorderFrames = 4;
    spec.sps.maxDecFrameBuffering = 6;
    Pps& pps = spec.pps.emplace_back();
    pps.bottomFieldPicOrderInFramePresent = true;
    pps.weightedBipredIdc = weightedBipredIdc;
    std::vector<PictureSpec>& p = spec.pictures;
    p.push_back(Picture(SliceType::I, 1, 0, 0, 0, spatial));
    p.back().header.idr = true;
    p.push_back(Picture(SliceType::P, 2, 0, 1, 1, spatial));
    p.push_back(Picture(SliceType::P, 0, 1, 8, 1, spatial)); // a coded frame over the pair
    p.push_back(Picture(SliceType::P, 1, 2, 16, 3, spatial));
    p.push_back(Picture(SliceType::P, 2, 2, 17, 4, spatial));
    // List 1 starts with the pair of frame 2: its fields' motion serves the frame.
    p.push_back(Picture(SliceType::B, 0, 3, 12, 2, spatial));
    // List 1 starts with the fields of coded frame 1: its motion serves the fields.
    p.push_back(Picture(SliceType::B, 1, 3, 4, 4, spatial));
    p.push_back(Picture(SliceType::B, 2, 3, 5, 4, spatial));
    return spec;
}

struct DirectCase {
    const char* name;
    bool spatial;
    int weightedBipredIdc;
};

class H264MixedDirect : public testing::TestWithParam<DirectCase> {};

TEST_P(H264MixedDirect, DecodeAsFfmpegDoes)
{
    const Bytes stream = AnnexB(WriteStream(MixedDirect(GetParam().spatial, GetParam().weightedBipredIdc)));
    const Judged judged = DecodeWithFfmpeg(stream);
    ASSERT_EQ(judged.complaints, "");
    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, 5);
    EXPECT_TRUE(decoded.yuv == judged.yuv);
}

// Implicit weights take the distances of the fields, or of the frames, that the block refers to.
const DirectCase kDirectCases[] = {
    {"Temporal", false, 0},
    {"Spatial", true, 0},
    {"TemporalImplicitWeights", false, 2},
    {"SpatialImplicitWeights", true, 2},
};

INSTANTIATE_TEST_SUITE_P(Modes, H264MixedDirect, testing::ValuesIn(kDirectCases),
                         [](const auto& info) { return info.param.name; });

// The bottom field of frame 2 is lost: its top field is delivered in a frame of its own lines, and the pictures that
// follow decode around it.
TEST(H264UnpairedField, IsDeliveredInAFrameOfItsLines)
{
    const StreamSpec spec = MixedDirect(false);
    std::vector<Bytes> units = WriteStream(spec);
    constexpr std::size_t kParameterSets = 2;
    constexpr std::size_t kLost = 4; // the P bottom field of frame 2
    const auto first = units.begin() + static_cast<std::ptrdiff_t>(kParameterSets + 2 * kLost);
    units.erase(first, first + 2);
    std::vector<Bytes> frames;
    std::vector<int> pocs;
    const DecodedStream decoded = DecodeAnnexB(AnnexB(units), [&](const DecodedFrame& frame) {
        frame.AppendCropped(frames.emplace_back());
        pocs.push_back(frame.poc);
    });
    ASSERT_EQ(decoded.frames, 5);
    EXPECT_EQ(pocs, (std::vector<int>{0, 4, 8, 12, 16}));
    const int width = spec.sps.Width();
    const Bytes& unpaired = frames.back();
    for (int y = 0; y < spec.sps.Height(); y += 2)
        ASSERT_TRUE(std::equal(unpaired.begin() + y * width, unpaired.begin() + (y + 1) * width,
                               unpaired.begin() + (y + 1) * width))
            << "line " << y;
}

} // namespace
} // namespace vorn::test
