// Written streams of features that FFmpeg does not decode, whose pictures are known by construction: I_PCM
// samples spread over slice groups and sent in shuffled slice order, and skipped SP macroblocks over a flat picture.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vorn::test {
namespace {

using namespace h264w;

struct SliceGroupCase {
    const char* name;
    Pps pps;
    int changeCycle;
};

Pps Groups(int groups, int mapType)
{
    Pps pps;
    pps.sliceGroups = groups;
    pps.mapType = mapType;
    return pps;
}

Pps WithRuns(Pps pps, std::vector<int> runs)
{
    pps.runLengths = std::move(runs);
    return pps;
}

Pps Changing(Pps pps, bool direction, int rate)
{
    pps.changeDirection = direction;
    pps.changeRate = rate;
    return pps;
}

// A 5x4 macroblock picture: wide enough for the spiral and the rectangles to be lopsided.
constexpr int kWidthMbs = 5;
constexpr int kHeightMbs = 4;

SliceGroupCase Rectangles()
{
    Pps pps = Groups(3, 2);
    pps.rectangles = {{0, 7}, {6, 13}}; // overlapping: the lower group keeps the overlap
    return {"Foreground", pps, 0};
}

SliceGroupCase Explicit()
{
    Pps pps = Groups(3, 6);
    pps.groupIds = {2, 0, 1, 1, 0, 0, 2, 2, 1, 0, 1, 0, 0, 2, 2, 1, 1, 1, 0, 2};
    return {"Explicit", pps, 0};
}

const SliceGroupCase kSliceGroups[] = {
    {"Interleaved", WithRuns(Groups(3, 0), {2, 3, 1}), 0},
    {"InterleavedRunBeyondPicture", WithRuns(Groups(2, 0), {3, 40}), 0},
    {"Dispersed", Groups(4, 1), 0},
    Rectangles(),
    {"BoxOutClockwise", Changing(Groups(2, 3), false, 3), 2},
    {"BoxOutCounterClockwise", Changing(Groups(2, 3), true, 1), 11},
    {"BoxOutWholePicture", Changing(Groups(2, 3), false, 4), 5},
    {"RasterScan", Changing(Groups(2, 4), false, 2), 3},
    {"RasterScanReversed", Changing(Groups(2, 4), true, 2), 3},
    {"Wipe", Changing(Groups(2, 5), false, 1), 7},
    {"WipeReversed", Changing(Groups(2, 5), true, 3), 2},
    Explicit(),
};

class H264SliceGroupMaps : public testing::TestWithParam<SliceGroupCase> {};

// Each slice group is cut into two slices, and all slices go out in a shuffled order. An I picture of I_PCM
// macroblocks decodes to its own samples; a P picture of skipped macroblocks among new I_PCM ones copies the
// first picture around them, since no neighbour carries a vector other than zero (8.4.1.1).
TEST_P(H264SliceGroupMaps, PlaceEveryMacroblockOfEveryOrder)
{
    const SliceGroupCase& c = GetParam();
    Sps sps;
    sps.widthMbs = kWidthMbs;
    sps.heightMapUnits = kHeightMbs;
    const std::vector<int> map = MbToSliceGroupMap(sps, c.pps, c.changeCycle);
    const Picture first = Picture::Pattern(sps.Width(), sps.Height(), 1);
    const Picture fresh = Picture::Pattern(sps.Width(), sps.Height(), 2);
    Picture second = first;
    std::vector<Bytes> units{WriteSps(sps), WritePps(c.pps)};
    std::minstd_rand random(7);
    for (const SliceType type : {SliceType::I, SliceType::P}) {
        std::vector<Bytes> slices;
        for (int group = 0; group < c.pps.sliceGroups; ++group) {
            std::vector<int> members;
            for (int mb = 0; mb < static_cast<int>(map.size()); ++mb)
                if (map[static_cast<std::size_t>(mb)] == group)
                    members.push_back(mb);
            const std::size_t half = (members.size() + 1) / 2;
            for (std::size_t begin = 0; begin < members.size(); begin += half) {
                SliceHeader header;
                header.type = type;
                header.idr = type == SliceType::I;
                header.frameNum = type == SliceType::I ? 0 : 1;
                header.pocLsb = header.frameNum * 2;
                header.disableDeblocking = 1;
                header.sliceGroupChangeCycle = c.changeCycle;
                header.firstMb = members[begin];
                SliceWriter slice(sps, c.pps, header);
                for (std::size_t index = begin; index < std::min(members.size(), begin + half); ++index) {
                    const int mb = members[index];
                    if (type == SliceType::I)
                        slice.Pcm(first, mb);
                    else if (mb % 3 == 1) {
                        slice.Pcm(fresh, mb);
                        for (int plane = 0; plane < 3; ++plane) {
                            const int size = plane ? 8 : 16;
                            const int stride = second.PlaneWidth(plane);
                            for (int y = 0; y < size; ++y)
                                std::copy_n(fresh.Plane(plane) + ((mb / kWidthMbs) * size + y) * stride +
                                                (mb % kWidthMbs) * size,
                                            size,
                                            second.Plane(plane) + ((mb / kWidthMbs) * size + y) * stride +
                                                (mb % kWidthMbs) * size);
                        }
                    } else
                        slice.Skip();
                }
                slices.push_back(slice.Unit());
            }
        }
        std::shuffle(slices.begin(), slices.end(), random);
        units.insert(units.end(), slices.begin(), slices.end());
    }

    const DecodedStream decoded = DecodeAnnexB(AnnexB(units));
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.frames, 2);
    const std::size_t frameBytes = first.yuv.size();
    EXPECT_TRUE(std::equal(first.yuv.begin(), first.yuv.end(), decoded.yuv.begin()));
    EXPECT_TRUE(std::equal(second.yuv.begin(), second.yuv.end(),
                           decoded.yuv.begin() + static_cast<std::ptrdiff_t>(frameBytes)));
}

INSTANTIATE_TEST_SUITE_P(Maps, H264SliceGroupMaps, testing::ValuesIn(kSliceGroups),
                         [](const auto& info) { return std::string(info.param.name); });

// The maps that the writer builds are the standard's: spot values worked out by hand from 8.2.2.
TEST(H264SliceGroupMaps, WriterMapsFollowTheStandard)
{
    Sps sps;
    sps.widthMbs = kWidthMbs;
    sps.heightMapUnits = kHeightMbs;
    using Map = std::vector<int>;
    // Rows of five: group 0 spirals out of (2, 2) to the left, then up, then right.
    EXPECT_EQ(MbToSliceGroupMap(sps, Changing(Groups(2, 3), false, 3), 2),
              (Map{1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(MbToSliceGroupMap(sps, Groups(4, 1), 0),
              (Map{0, 1, 2, 3, 0, 2, 3, 0, 1, 2, 0, 1, 2, 3, 0, 2, 3, 0, 1, 2}));
    // Seven units column by column: all of column 0 and the top three of column 1.
    EXPECT_EQ(MbToSliceGroupMap(sps, Changing(Groups(2, 5), false, 1), 7),
              (Map{0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(MbToSliceGroupMap(sps, Rectangles().pps, 0),
              (Map{0, 0, 0, 2, 2, 0, 0, 0, 1, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
}

// The sample that a skipped SP macroblock gives over a flat reference (8.6.1): the prediction's DC coefficient,
// 16 times the sample (and 64 times for the chroma DC transform), is quantised with QS and scaled back.
int SpSkipSample(int sample, int qs, bool chroma)
{
    constexpr int kQuant[6] = {13107, 11916, 10082, 9362, 8192, 7282};
    constexpr int kScale[6] = {10, 11, 13, 14, 16, 18};
    constexpr int kChromaQp[22] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                   36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
    const int q = chroma && qs >= 30 ? kChromaQp[qs - 30] : qs;
    const int shift = chroma ? 16 : 15;
    const int level = (sample * (chroma ? 64 : 16) * kQuant[q % 6] + (1 << (shift - 1 + q / 6))) >> (shift + q / 6);
    const int coefficient =
        chroma ? ((level * 16 * kScale[q % 6]) << (q / 6)) >> 5 : (level * kScale[q % 6]) << (q / 6);
    return std::clamp((coefficient + 32) >> 6, 0, 255);
}

struct SpCase {
    int qp;
    int qs;
    bool forSwitching;
};

TEST(H264SpSlices, SkippedMacroblocksTakeTheFlatPredictionThroughQs)
{
    // Worked by hand: at QS 28, 101 quantises to 25 and comes back as 100; 61 in chroma to 31 and back as 62.
    ASSERT_EQ(SpSkipSample(101, 28, false), 100);
    ASSERT_EQ(SpSkipSample(61, 28, true), 62);

    const SpCase cases[] = {{28, 28, false}, {40, 28, false}, {20, 45, false}, {28, 28, true}, {36, 17, true}};
    for (const SpCase& c : cases) {
        Sps sps;
        sps.profile = 88;
        sps.widthMbs = 2;
        sps.heightMapUnits = 2;
        Pps pps;
        const Picture flat = Picture::Flat(sps.Width(), sps.Height(), 101, 61, 198);
        SliceHeader idr;
        idr.idr = true;
        SliceWriter intra(sps, pps, idr);
        for (int mb = 0; mb < 4; ++mb)
            intra.Pcm(flat, mb);
        SliceHeader sp;
        sp.type = SliceType::SP;
        sp.frameNum = 1;
        sp.pocLsb = 2;
        sp.qpDelta = c.qp - pps.initQp;
        sp.qsDelta = c.qs - pps.initQs;
        sp.spForSwitch = c.forSwitching;
        // Skipped blocks, and one with a vector far outside: the reference is flat wherever it is read.
        SliceWriter predicted(sps, pps, sp);
        Inter far;
        far.mvdL0 = {-1000, 700};
        predicted.Skip().Predicted(far).Skip().Skip();
        const DecodedStream decoded =
            DecodeAnnexB(AnnexB({WriteSps(sps), WritePps(pps), intra.Unit(), predicted.Unit()}));

        const Picture expected = Picture::Flat(sps.Width(), sps.Height(), SpSkipSample(101, c.qs, false),
                                               SpSkipSample(61, c.qs, true), SpSkipSample(198, c.qs, true));
        Bytes both = flat.yuv;
        both.insert(both.end(), expected.yuv.begin(), expected.yuv.end());
        EXPECT_EQ(decoded.refusedUnits, 0) << c.qp << " " << c.qs;
        EXPECT_EQ(decoded.frames, 2) << c.qp << " " << c.qs;
        EXPECT_TRUE(decoded.yuv == both) << c.qp << " " << c.qs;
    }
}

Sps Baseline(int widthMbs, int heightMbs)
{
    Sps sps;
    sps.widthMbs = widthMbs;
    sps.heightMapUnits = heightMbs;
    return sps;
}

Bytes IntraUnit(const Sps& sps, const Pps& pps, const Picture& source, SliceHeader header = {})
{
    header.idr = true;
    SliceWriter slice(sps, pps, header);
    for (int mb = 0; mb < sps.widthMbs * sps.FrameHeightMbs(); ++mb)
        slice.Pcm(source, mb);
    return slice.Unit();
}

// A lone Intra 16x16 macroblock with no residual, in each prediction mode: only DC needs no neighbour, so the
// others cannot come from an encoder and refuse their slice, as FFmpeg complains of them; DC gives grey.
TEST(H264ConstructedStreams, RefuseIntraModesWithoutTheirNeighbours)
{
    Sps sps;
    sps.widthMbs = 1;
    sps.heightMapUnits = 1;
    const Pps pps;
    SliceHeader header;
    header.type = SliceType::I;
    header.idr = true;
    header.disableDeblocking = 1;
    const struct {
        int mode; // 8.3.3: vertical, horizontal, DC, plane
        bool refused;
    } modes[] = {{0, true}, {1, true}, {2, false}, {3, true}};
    for (const auto& [mode, refused] : modes) {
        BitWriter bits;
        WriteSliceHeader(bits, sps, pps, header);
        bits.Ue(1 + mode); // I_16x16_<mode>_0_0
        bits.Ue(0);        // intra_chroma_pred_mode DC
        bits.Se(0);        // mb_qp_delta
        bits.U(1, 1);      // the DC block's coeff_token: no coefficient
        const Bytes stream = AnnexB({WriteSps(sps), WritePps(pps), bits.Unit(header.idr ? kNalIdr : kNalSlice)});
        const DecodedStream decoded = DecodeAnnexB(stream);
        EXPECT_EQ(decoded.refusedUnits, refused ? 1 : 0) << mode;
        const Judged judged = DecodeWithFfmpeg(stream);
        EXPECT_EQ(judged.complaints.empty(), !refused) << mode << ": " << judged.complaints;
        if (!refused) {
            ASSERT_EQ(decoded.frames, 1);
            EXPECT_EQ(decoded.yuv, judged.yuv);
            EXPECT_TRUE(std::ranges::all_of(decoded.yuv, [](std::uint8_t sample) { return sample == 128; }));
        }
    }
}

// A 1080p picture of I_PCM macroblocks is one NAL unit of over 3 MB, and its 1088 coded lines are cropped to 1080.
TEST(H264ConstructedStreams, DecodeA1080pIntraPcmUnitAndCropIt)
{
    Sps sps = Baseline(120, 68);
    sps.level = 40;
    sps.cropBottom = 4;
    const Pps pps;
    const Picture source = Picture::Pattern(sps.Width(), sps.Height(), 3);
    const Bytes unit = IntraUnit(sps, pps, source);
    ASSERT_GT(unit.size(), std::size_t{3} << 20);

    const Bytes stream = AnnexB({WriteSps(sps), WritePps(pps), unit});
    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.frames, 1);
    Bytes cropped;
    for (int plane = 0; plane < 3; ++plane) {
        const std::uint8_t* samples = source.Plane(plane);
        cropped.insert(cropped.end(), samples, samples + source.PlaneWidth(plane) * (plane ? 540 : 1080));
    }
    EXPECT_TRUE(decoded.yuv == cropped);
    EXPECT_TRUE(DecodeWithFfmpeg(stream).yuv == cropped); // and the construction is the stream's meaning
}

// Redundant coded slices repeat a primary one, here with other samples: a decoder that has the primary slice
// drops them. A P picture may also announce more references than the stream holds, as long as it uses none of the
// missing ones.
TEST(H264ConstructedStreams, DropRedundantSlicesAndAcceptShortLists)
{
    const Sps sps = Baseline(3, 2);
    Pps pps;
    pps.redundantPicCntPresent = true;
    const Picture primary = Picture::Pattern(sps.Width(), sps.Height(), 4);
    const Picture other = Picture::Pattern(sps.Width(), sps.Height(), 5);
    SliceHeader redundant;
    redundant.redundantPicCnt = 1;
    SliceHeader p;
    p.type = SliceType::P;
    p.frameNum = 1;
    p.pocLsb = 2;
    p.activeL0 = 4;
    SliceWriter copy(sps, pps, p);
    copy.Skip().Skip().Predicted({}).Skip().Predicted({}).Skip(); // index 0 and no vector difference: a copy
    const DecodedStream decoded = DecodeAnnexB(AnnexB({WriteSps(sps), WritePps(pps), IntraUnit(sps, pps, primary),
                                                       IntraUnit(sps, pps, other, redundant), copy.Unit()}));
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.frames, 2);
    Bytes twice = primary.yuv;
    twice.insert(twice.end(), primary.yuv.begin(), primary.yuv.end());
    EXPECT_TRUE(decoded.yuv == twice);
}

// Picture order type 2 across gaps in frame_num and its wrap at 16: output is decoding order, and no frame that
// the gaps make is shown. (FFmpeg shows the pictures after a gap that meets the wrap out of order.)
TEST(H264ConstructedStreams, ShowEveryPictureInOrderAcrossFrameNumGapsAndTheWrap)
{
    StreamSpec spec{Baseline(2, 2), {Pps{}}, {}};
    spec.sps.pocType = 2;
    spec.sps.maxRefFrames = 4;
    spec.sps.gapsAllowed = true;
    Bytes expected;
    for (const int frameNum : {0, 1, 3, 7, 12, 15, 1, 2, 9}) {
        PictureSpec& picture = spec.pictures.emplace_back();
        picture.header.idr = frameNum == 0;
        picture.header.frameNum = frameNum;
        const Picture source = SourceOf(spec, spec.pictures.size() - 1);
        expected.insert(expected.end(), source.yuv.begin(), source.yuv.end());
    }
    const DecodedStream decoded = DecodeAnnexB(AnnexB(WriteStream(spec)));
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, static_cast<int>(spec.pictures.size()));
    EXPECT_TRUE(decoded.yuv == expected);
}

} // namespace
} // namespace vorn::test
