// Direct prediction across frames and fields: B frames whose co-located picture is a field pair, and B fields whose
// co-located picture is a field of a coded frame, among field pictures and frames or MBAFF frames, judged by FFmpeg;
// and a field whose pair is lost.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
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

// Explicit weights for every active entry, each its own: a field macroblock that took the weights of its field
// index instead of its frame's (8.4.2.3) would predict other samples.
std::vector<Weight> Weights(int active, int seed)
{
    std::vector<Weight> weights;
    for (int index = 0; index < active; ++index)
        weights.push_back({.luma = true,
                           .lumaWeight = 24 + 5 * index + seed,
                           .lumaOffset = 3 * index - seed,
                           .chroma = index % 2 == 0,
                           .chromaWeight = {30 - index, 36 + index},
                           .chromaOffset = {-2 * index, index + seed}});
    return weights;
}

// The same in an MBAFF stream, whose frames code pairs of either kind: an MBAFF P frame between field pairs, then
// B pictures over each kind of co-located picture.
StreamSpec MbaffDirect(bool spatial, int weightedBipredIdc)
{
    StreamSpec spec = MixedDirect(spatial, weightedBipredIdc);
    spec.sps.mbaff = true;
    // Room for many direct macroblocks of each kind of pair.
    spec.sps.widthMbs = 11;
    spec.sps.heightMapUnits = 4;
    std::vector<PictureSpec>& p = spec.pictures;
    p.resize(2);
    p.push_back(Picture(SliceType::P, 0, 1, 16, 1, spatial)); // an MBAFF frame over the pair
    p.push_back(Picture(SliceType::P, 1, 2, 32, 3, spatial));
    // Not from the top field of its own frame: temporal direct prediction of the B frame in between may only meet
    // references of its own list 0.
    p.push_back(Picture(SliceType::P, 2, 2, 33, 1, spatial));
    // List 1 starts with the pair of frame 2: its fields' motion serves both kinds of pair.
    p.push_back(Picture(SliceType::B, 0, 3, 24, 2, spatial));
    // List 1 starts with the fields of MBAFF frame 1: its pairs' motion serves the fields.
    p.push_back(Picture(SliceType::B, 1, 3, 8, 4, spatial));
    p.push_back(Picture(SliceType::B, 2, 3, 9, 4, spatial));
    // List 1 starts with MBAFF frame 1 itself.
    p.push_back(Picture(SliceType::B, 0, 3, 12, 2, spatial));
    for (PictureSpec& picture : p) {
        // Still blocks in the co-located pictures, for spatial direct prediction to tell them.
        if (picture.header.type == SliceType::P)
            picture.vectorReach = 1;
        if (picture.header.type == SliceType::B && weightedBipredIdc == 1) {
            picture.header.weightsL0 = Weights(picture.header.activeL0, 1);
            picture.header.weightsL1 = Weights(picture.header.activeL1, 2);
        }
    }
    return spec;
}

struct DirectCase {
    const char* name;
    bool spatial;
    int weightedBipredIdc;
    bool mbaff;
    int frames;
};

class H264MixedDirect : public testing::TestWithParam<DirectCase> {};

TEST_P(H264MixedDirect, DecodeAsFfmpegDoes)
{
    const DirectCase& c = GetParam();
    const StreamSpec spec =
        c.mbaff ? MbaffDirect(c.spatial, c.weightedBipredIdc) : MixedDirect(c.spatial, c.weightedBipredIdc);
    ExpectDecodedAsFfmpegDoes(AnnexB(WriteStream(spec)), c.frames);
}

// Implicit weights take the distances of the fields, or of the frames, that the block refers to.
const DirectCase kDirectCases[] = {
    {"Temporal", false, 0, false, 5},
    {"Spatial", true, 0, false, 5},
    {"TemporalImplicitWeights", false, 2, false, 5},
    {"SpatialImplicitWeights", true, 2, false, 5},
    {"MbaffTemporal", false, 0, true, 6},
    {"MbaffSpatial", true, 0, true, 6},
    {"MbaffTemporalImplicitWeights", false, 2, true, 6},
    {"MbaffSpatialImplicitWeights", true, 2, true, 6},
    {"MbaffTemporalExplicitWeights", false, 1, true, 6},
    {"MbaffSpatialExplicitWeights", true, 1, true, 6},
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
