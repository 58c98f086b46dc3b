// Neighbours of macroblocks in MBAFF frames (H.264, table 6-4), where frame and field pairs meet, and the field flag
// that a pair without one takes from its neighbours (7.4.4).
#include "codecs/h264/macroblock/mb_decoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::h264 {
namespace {

enum PairAt : int {
    kOwnPair,
    kLeftPair,
    kAbovePair,
    kAboveRightPair,
    kAboveLeftPair,
    kUnavailable,
};

// A frame of three pairs across and two down; the current pair is the middle one of the lower row.
constexpr int kWidthInPairs = 3;
constexpr int kCurrentPair = 4;
constexpr int kPairTops[] = {2 * kCurrentPair, 2 * (kCurrentPair - 1), 2 * (kCurrentPair - kWidthInPairs),
                             2 * (kCurrentPair - kWidthInPairs + 1), 2 * (kCurrentPair - kWidthInPairs - 1)};

struct Frame {
    Frame()
    {
        decoder->geometry.PicWidthInMbs = kWidthInPairs;
        decoder->mb_data.assign(2 * kWidthInPairs * 2, Macroblock{});
        for (Macroblock& mb : decoder->mb_data)
            mb.slice_nr = 0;
        picture.mb_field.resize(decoder->mb_data.size());
    }

    void SetPairField(int pairTop, bool field)
    {
        decoder->mb_data[pairTop].mb_field = decoder->mb_data[pairTop + 1].mb_field = field;
    }

    // The decoder at the current pair's top or bottom macroblock, its pair of the given kind.
    std::unique_ptr<MbDecoder> At(bool bottom, bool field)
    {
        auto m = std::make_unique<MbDecoder>(*decoder, slice, header, pps, picture);
        m->mbaff = true;
        const int address = 2 * kCurrentPair + (bottom ? 1 : 0);
        m->address = address;
        m->mb = &decoder->mb_data[address];
        start_pair(*m, address);
        set_field_decoding(*m, field);
        return m;
    }

    std::unique_ptr<H264DecoderObject> decoder = std::make_unique<H264DecoderObject>();
    Slice slice;
    SliceHeader header;
    PPS pps;
    StorablePicture picture;
};

struct PairCase {
    const char* name;
    bool field;      // the current pair
    bool bottom;     // the current macroblock is the pair's bottom one
    bool neighbours; // every neighbouring pair is a field pair
    int xN;
    int yN;
    bool chroma;
    PairAt pair; // where the position lies
    bool lower;  // in that pair's bottom macroblock
    int yM;
};

class H264PairNeighbours : public testing::TestWithParam<PairCase> {};

TEST_P(H264PairNeighbours, FollowTable64)
{
    const PairCase& c = GetParam();
    Frame frame;
    for (int side = kLeftPair; side <= kAboveLeftPair; ++side)
        frame.SetPairField(kPairTops[side], c.neighbours);
    const auto m = frame.At(c.bottom, c.field);
    const NeighbourPosition n = c.chroma ? m->get_neighbour_chroma(c.xN, c.yN) : m->get_neighbour_luma(c.xN, c.yN);
    if (c.pair == kUnavailable) {
        EXPECT_EQ(n.mb, nullptr);
        return;
    }
    ASSERT_NE(n.mb, nullptr);
    EXPECT_EQ(n.mb_addr, kPairTops[c.pair] + (c.lower ? 1 : 0));
    EXPECT_EQ(n.mb, &frame.decoder->mb_data[n.mb_addr]);
    EXPECT_EQ(n.y, c.yM);
    EXPECT_EQ(n.x, (c.xN + 16) % (c.chroma ? 8 : 16));
}

const PairCase kPairCases[] = {
    {"TopFieldBesideFrames", true, false, false, -1, 9, false, kLeftPair, true, 2},
    {"BottomFieldBesideFrames", true, true, false, -1, 3, false, kLeftPair, false, 7},
    {"BottomFieldBesideFramesChroma", true, true, false, -1, 4, true, kLeftPair, true, 1},
    {"TopFrameBesideFieldsOddLine", false, false, true, -1, 5, false, kLeftPair, true, 2},
    {"BottomFrameBesideFieldsEvenLine", false, true, true, -1, 4, false, kLeftPair, false, 10},
    {"BottomFrameAboveLeftOfFields", false, true, true, -1, -1, false, kLeftPair, true, 7},
    {"BottomFrameAboveLeftOfFrames", false, true, false, -1, -1, false, kLeftPair, false, 15},
    {"BottomFrameAboveIsOwnTop", false, true, true, 3, -1, false, kOwnPair, false, 15},
    {"BottomFrameAboveRightIsLater", false, true, false, 16, -1, false, kUnavailable, false, 0},
    {"TopFieldUnderFrames", true, false, false, 0, -1, false, kAbovePair, true, 14},
    {"TopFieldUnderFields", true, false, true, 0, -1, false, kAbovePair, false, 15},
    {"BottomFieldUnderFrames", true, true, false, 0, -1, false, kAbovePair, true, 15},
    {"TopFieldAboveRightOfFrames", true, false, false, 16, -1, false, kAboveRightPair, true, 14},
    {"TopFieldAboveLeftOfFieldsChroma", true, false, true, -1, -1, true, kAboveLeftPair, false, 7},
    {"TopFrameUnderFields", false, false, true, 5, -1, false, kAbovePair, true, 15},
    {"InsideBelowIsNotANeighbour", false, false, false, 3, 16, false, kUnavailable, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, H264PairNeighbours, testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair whose flag is not coded takes that of the pair to its left, else of the pair above, else codes frames;
// pairs of another slice are not neighbours.
TEST(H264PairNeighbours, InferTheFieldFlagFromThePairsOfTheSlice)
{
    Frame frame;
    frame.SetPairField(kPairTops[kLeftPair], true);
    frame.SetPairField(kPairTops[kAbovePair], false);
    const auto first = frame.At(false, false);
    start_pair(*first, first->address);
    EXPECT_TRUE(first->pair_field);

    frame.decoder->mb_data[kPairTops[kLeftPair]].slice_nr = 1;
    frame.SetPairField(kPairTops[kAbovePair], true);
    const auto second = frame.At(false, false);
    start_pair(*second, second->address);
    EXPECT_TRUE(second->pair_field);
    EXPECT_EQ(second->get_neighbour_luma(-1, 0).mb, nullptr);

    frame.decoder->mb_data[kPairTops[kAbovePair]].slice_nr = 1;
    const auto alone = frame.At(false, true);
    start_pair(*alone, alone->address);
    EXPECT_FALSE(alone->pair_field);
}

} // namespace
} // namespace vorn::h264
