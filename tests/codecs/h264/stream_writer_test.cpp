// Streams from the tests' own writer, for what encoders do not make, held to FFmpeg's decoding of them or, for slice
// groups, to the pcm samples that they carry.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/slice_writer.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vorn::test {
namespace {

using namespace h264w;

constexpr int kWidthInMbs = 4;
constexpr int kHeightInMbs = 3;
constexpr int kMbs = kWidthInMbs * kHeightInMbs;

// Distinct pictures of camera footage.
std::vector<Picture> Footage(int count, int width = 16 * kWidthInMbs, int height = 16 * kHeightInMbs)
{
    const Scratch scratch;
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf",
             "select='not(mod(n\\,7))',scale=" + std::to_string(width) + "x" + std::to_string(height), "-frames:v",
             count, "-pix_fmt yuv420p -f rawvideo", scratch / "frames.yuv"});
    const Bytes all = ReadBytes(scratch / "frames.yuv");
    std::vector<Picture> frames;
    for (int i = 0; i < count; ++i) {
        Picture& frame = frames.emplace_back(width, height);
        const auto first = all.begin() + static_cast<std::ptrdiff_t>(i * frame.yuv.size());
        std::copy(first, first + static_cast<std::ptrdiff_t>(frame.yuv.size()), frame.yuv.begin());
    }
    return frames;
}

std::vector<int> AllMacroblocks(int count = kMbs)
{
    std::vector<int> all(static_cast<std::size_t>(count));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// The stream's units: its parameter sets, then the slices that a scenario adds.
class Stream {
public:
    Stream(const Sps& sps, const Pps& pps) : m_sps(sps), m_pps(pps), m_units{WriteSps(sps), WritePps(pps)} {}

    // An I slice of pcm macroblocks at the given addresses, in their order.
    void Pcm(SliceHeader header, const Picture& frame, const std::vector<int>& macroblocks)
    {
        header.firstMb = macroblocks.front();
        SliceWriter slice(m_sps, m_pps, header);
        for (const int address : macroblocks)
            slice.Pcm(frame, address);
        m_units.push_back(slice.Unit());
    }
    void Pcm(const SliceHeader& header, const Picture& frame) { Pcm(header, frame, AllMacroblocks()); }

    // A P or B slice of copies (a zero vector, no residual), the macroblocks taking the pattern's references in
    // turn.
    void Copy(const SliceHeader& header, const std::vector<Inter>& pattern)
    {
        SliceWriter slice(m_sps, m_pps, header);
        for (int mb = 0; mb < kMbs; ++mb)
            slice.Predicted(pattern[static_cast<std::size_t>(mb) % pattern.size()]);
        m_units.push_back(slice.Unit());
    }

    // A P slice of skipped macroblocks.
    void Skips(const SliceHeader& header)
    {
        SliceWriter slice(m_sps, m_pps, header);
        for (int mb = 0; mb < kMbs; ++mb)
            slice.Skip();
        m_units.push_back(slice.Unit());
    }

    Bytes Bytestream() const { return AnnexB(m_units); }

private:
    Sps m_sps;
    Pps m_pps;
    std::vector<Bytes> m_units;
};

SliceHeader Coded(SliceType type, int frameNum, int pocLsb, int nalRefIdc = 1)
{
    return UnfilteredSlice(type, frameNum, pocLsb, nalRefIdc);
}

SliceHeader Idr(int pocLsb = 0)
{
    SliceHeader header = Coded(SliceType::I, 0, pocLsb, 3);
    header.idr = true;
    return header;
}

// A copy from list 0 (dir 0), list 1 (1) or both (2), with the index of each list used.
Inter Use(int dir, int refL0, int refL1 = 0)
{
    Inter inter;
    inter.l0 = dir != 1;
    inter.l1 = dir != 0;
    inter.refL0 = refL0;
    inter.refL1 = refL1;
    return inter;
}

// One operation with every field that it takes set to `a`.
Mmco Operation(int op, int a = 0)
{
    return {op, a, a, a, a};
}

Pps Refs(int l0, int l1 = 1, bool weightedPred = false, int weightedBipredIdc = 0)
{
    Pps pps;
    pps.refIdxL0Active = l0;
    pps.refIdxL1Active = l1;
    pps.weightedPred = weightedPred;
    pps.weightedBipredIdc = weightedBipredIdc;
    return pps;
}

Sps Sequence(int profile = 66, int pocType = 0, int numRefFrames = 4, bool gapsAllowed = false)
{
    Sps sps;
    sps.profile = profile;
    sps.pocType = pocType;
    sps.maxRefFrames = numRefFrames;
    sps.gapsAllowed = gapsAllowed;
    sps.widthMbs = kWidthInMbs;
    sps.heightMapUnits = kHeightInMbs;
    return sps;
}

Sps PocType1()
{
    Sps sps = Sequence(66, 1);
    sps.offsetForNonRefPic = -1;
    sps.offsetForRefFrame = {4, 2};
    return sps;
}

struct Scenario {
    const char* name;
    Sps sps;
    Pps pps;
    // Builds the stream's pictures, from the pictures of footage.
    void (*write)(Stream& stream, const std::vector<Picture>& frames);
};

// Four pcm pictures of frame_num 0 to 3 (the first an IDR), then what the scenario adds.
void FourReferences(Stream& s, const std::vector<Picture>& frames, int pocStep = 2)
{
    s.Pcm(Idr(), frames[0]);
    for (int i = 1; i < 4; ++i)
        s.Pcm(Coded(SliceType::I, i, pocStep * i), frames[static_cast<std::size_t>(i)]);
}

const std::vector<Inter> kEveryIndex = {Use(0, 0), Use(0, 1), Use(0, 2), Use(0, 3)};

const Scenario kScenarios[] = {
    {"LongTermAndReordering", Sequence(), Refs(4),
     [](Stream& s, const std::vector<Picture>& f) {
         FourReferences(s, f);
         // Frame 3 becomes long-term 0, frame 1 is dropped; then the list starts with the long-term one.
         SliceHeader p = Coded(SliceType::P, 4, 8);
         p.mmcos = {Operation(3, 0), Operation(1, 2)};
         s.Copy(p, kEveryIndex);
         // The long-term frame first, then frame 4 (abs_diff_pic_num_minus1 0 from frame_num 5).
         SliceHeader q = Coded(SliceType::P, 5, 10);
         q.reorderL0 = {{2, 0}, {0, 0}};
         s.Copy(q, kEveryIndex);
     }},
    {"LongTermOfTheCurrentAndLimits", Sequence(), Refs(3),
     [](Stream& s, const std::vector<Picture>& f) {
         FourReferences(s, f);
         // Long-term indices up to 1; frame 0 goes, and the current picture becomes long-term 1.
         const std::vector<Inter> firstThree = {Use(0, 2), Use(0, 0), Use(0, 1)};
         SliceHeader p = Coded(SliceType::P, 4, 8);
         p.mmcos = {Operation(4, 2), Operation(1, 3), Operation(6, 1)};
         s.Copy(p, firstThree);
         SliceHeader q = Coded(SliceType::P, 5, 10);
         q.mmcos = {Operation(2, 1)};
         s.Copy(q, firstThree);
         s.Copy(Coded(SliceType::P, 6, 12), firstThree);
     }},
    {"MemoryReset", Sequence(), Refs(2),
     [](Stream& s, const std::vector<Picture>& f) {
         FourReferences(s, f);
         SliceHeader p = Coded(SliceType::P, 4, 8);
         p.mmcos = {Operation(5)};
         s.Copy(p, kEveryIndex);
         s.Copy(Coded(SliceType::P, 1, 2), {Use(0, 0)});
         s.Copy(Coded(SliceType::P, 2, 4), kEveryIndex);
     }},
    {"FrameNumberGaps", Sequence(66, 0, 6, true), Refs(4),
     [](Stream& s, const std::vector<Picture>& f) {
         FourReferences(s, f);
         // frame_num 4 and 5 are skipped: indices 2 and 3 reach the frames before them.
         s.Copy(Coded(SliceType::P, 6, 12), {Use(0, 2), Use(0, 3)});
         s.Copy(Coded(SliceType::P, 7, 14), {Use(0, 0), Use(0, 3)});
     }},
    {"PocType1NonReference", PocType1(), Refs(4),
     [](Stream& s, const std::vector<Picture>& f) {
         FourReferences(s, f);
         SliceHeader b = Coded(SliceType::P, 4, 0, 0);
         b.deltaPoc[0] = -5; // shown before frame 3
         s.Copy(b, kEveryIndex);
         s.Copy(Coded(SliceType::P, 4, 0), kEveryIndex);
     }},
    {"ExplicitBiWeights", Sequence(77), Refs(2, 2, true, 1),
     [](Stream& s, const std::vector<Picture>& f) {
         s.Pcm(Idr(), f[0]);
         s.Pcm(Coded(SliceType::I, 1, 8), f[1]);
         SliceHeader b = Coded(SliceType::B, 2, 4, 0);
         b.lumaLog2Denom = 5;
         b.chromaLog2Denom = 3;
         for (int list = 0; list < 2; ++list)
             for (int i = 0; i < 2; ++i)
                 (list ? b.weightsL1 : b.weightsL0)
                     .push_back({true,
                                 20 + 17 * i - 9 * list,
                                 -7 + 5 * list,
                                 true,
                                 {5 + 2 * i, 11 - 3 * list},
                                 {3 * i, 9 - 4 * i}});
         s.Copy(b, {Use(2, 0, 0), Use(2, 1, 1), Use(0, 1, 0), Use(1, 0, 1)});
     }},
};

class H264WrittenStreams : public testing::TestWithParam<Scenario> {};

TEST_P(H264WrittenStreams, DecodeAsFfmpegDoes)
{
    const Scenario& scenario = GetParam();
    Stream stream(scenario.sps, scenario.pps);
    scenario.write(stream, Footage(4));
    // FFmpeg may warn, as of a list shorter than its active count, which these streams may have.
    const Judged expected = DecodeWithFfmpeg(stream.Bytestream());
    const DecodedStream decoded = DecodeAnnexB(stream.Bytestream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.yuv.size(), expected.yuv.size());
    EXPECT_TRUE(decoded.yuv == expected.yuv);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, H264WrittenStreams, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Slice groups: pcm pictures must come out as their samples, whatever the groups and the order of the slices.
struct Grouping {
    const char* name;
    Pps pps;
    int changeCycle;
    std::vector<int> groupOf; // the group of each macroblock, worked out here from the standard's rules
};

Pps Groups(int count, int mapType)
{
    Pps pps;
    pps.sliceGroups = count;
    pps.mapType = mapType;
    return pps;
}

Grouping Interleaved()
{
    Grouping g{"Interleaved", Groups(3, 0), 0, {}};
    g.pps.runLengths = {2, 1, 3};
    for (int i = 0; i < kMbs; ++i) {
        const int at = i % 6;
        g.groupOf.push_back(at < 2 ? 0 : at < 3 ? 1 : 2);
    }
    return g;
}

Grouping Dispersed()
{
    Grouping g{"Dispersed", Groups(4, 1), 0, {}};
    for (int i = 0; i < kMbs; ++i)
        g.groupOf.push_back(((i % kWidthInMbs) + (((i / kWidthInMbs) * 4) / 2)) % 4);
    return g;
}

Grouping Foreground()
{
    Grouping g{"Foreground", Groups(3, 2), 0, {}};
    g.pps.rectangles = {{5, 6}, {0, 9}}; // group 0 on top of group 1; the rest is group 2
    for (int i = 0; i < kMbs; ++i) {
        const int x = i % kWidthInMbs;
        const int y = i / kWidthInMbs;
        g.groupOf.push_back(y == 1 && (x == 1 || x == 2) ? 0 : x <= 1 && y <= 2 ? 1 : 2);
    }
    return g;
}

Grouping RasterScan()
{
    Grouping g{"RasterScan", Groups(2, 4), 5, {}};
    for (int i = 0; i < kMbs; ++i)
        g.groupOf.push_back(i < 5 ? 0 : 1);
    return g;
}

Grouping Wipe()
{
    Grouping g{"WipeReversed", Groups(2, 5), 4, {}};
    g.pps.changeDirection = true; // the first units of the column order go to group 1
    for (int i = 0; i < kMbs; ++i) {
        const int columnOrder = (i % kWidthInMbs) * kHeightInMbs + i / kWidthInMbs;
        g.groupOf.push_back(columnOrder < kMbs - 4 ? 1 : 0);
    }
    return g;
}

Grouping Explicit()
{
    Grouping g{"Explicit", Groups(5, 6), 0, {}};
    for (int i = 0; i < kMbs; ++i)
        g.groupOf.push_back((i * 7 + i / 5) % 5);
    g.pps.groupIds = g.groupOf;
    return g;
}

class H264SliceGroups : public testing::TestWithParam<Grouping> {};

TEST_P(H264SliceGroups, PlacePcmMacroblocksInAnySliceOrder)
{
    const Grouping& g = GetParam();
    const std::vector<Picture> frames = Footage(2);
    Stream stream(Sequence(), g.pps);
    // Each group in two slices, written last group first and the halves crosswise.
    for (int picture = 0; picture < 2; ++picture) {
        std::vector<std::vector<int>> slices;
        for (int group = 0; group < g.pps.sliceGroups; ++group) {
            std::vector<int> members;
            for (int i = 0; i < kMbs; ++i)
                if (g.groupOf[i] == group)
                    members.push_back(i);
            const std::size_t half = (members.size() + 1) / 2;
            for (const auto& part : {std::vector<int>(members.begin() + half, members.end()),
                                     std::vector<int>(members.begin(), members.begin() + half)})
                if (!part.empty())
                    slices.push_back(part);
        }
        SliceHeader header = picture == 0 ? Idr() : Coded(SliceType::I, picture, 2 * picture);
        header.sliceGroupChangeCycle = g.changeCycle;
        for (auto it = slices.rbegin(); it != slices.rend(); ++it)
            stream.Pcm(header, frames[static_cast<std::size_t>(picture)], *it);
    }
    const DecodedStream decoded = DecodeAnnexB(stream.Bytestream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    Bytes expected = frames[0].yuv;
    expected.insert(expected.end(), frames[1].yuv.begin(), frames[1].yuv.end());
    EXPECT_TRUE(decoded.yuv == expected);
}

INSTANTIATE_TEST_SUITE_P(MapTypes, H264SliceGroups,
                         testing::Values(Interleaved(), Dispersed(), Foreground(), RasterScan(), Wipe(), Explicit()),
                         [](const auto& info) { return std::string(info.param.name); });

// Macroblocks of `from` replace those of `frame` at the given addresses, in every plane.
void TakeMacroblocks(Picture& frame, const Picture& from, const std::vector<int>& addresses)
{
    for (const int address : addresses)
        for (int plane = 0; plane < 3; ++plane) {
            const int size = plane == 0 ? 16 : 8;
            const int width = frame.PlaneWidth(plane);
            for (int row = 0; row < size; ++row) {
                const std::ptrdiff_t at = (address / kWidthInMbs * size + row) * width + address % kWidthInMbs * size;
                std::copy_n(from.Plane(plane) + at, size, frame.Plane(plane) + at);
            }
        }
}

// A macroblock is decoded once in a picture, as rows behind decoding may be filtered already: a slice that runs into
// decoded macroblocks is refused there, and those stand.
TEST(H264OverlappingSlices, KeepTheMacroblocksDecodedFirst)
{
    const std::vector<Picture> frames = Footage(2);
    Stream stream(Sequence(), Pps{});
    stream.Pcm(Idr(), frames[0], {4, 5, 6, 7, 8, 9, 10, 11});
    stream.Pcm(Idr(), frames[1], {0, 1, 2, 3, 4, 5, 6, 7});
    const DecodedStream decoded = DecodeAnnexB(stream.Bytestream());
    EXPECT_EQ(decoded.refusedUnits, 1);
    ASSERT_EQ(decoded.frames, 1);
    Picture expected = frames[0];
    TakeMacroblocks(expected, frames[1], {0, 1, 2, 3});
    EXPECT_TRUE(decoded.yuv == expected.yuv);
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// A 1920x1088 picture of pcm macroblocks in two slices, in each entropy coder, decodes to its samples.
TEST(H264PcmPictures, Decode1080pExactly)
{
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1088;
    const Picture frame = Footage(1, kWidth, kHeight)[0];
    for (const bool cabac : {false, true}) {
        Sps sps = Sequence(77);
        sps.widthMbs = kWidth / 16;
        sps.heightMapUnits = kHeight / 16;
        Pps pps = Refs(1);
        pps.cabac = cabac;
        Stream stream(sps, pps);
        // Two slices, so that the second starts without neighbours above it in its own slice.
        const std::vector<int> all = AllMacroblocks(sps.widthMbs * sps.heightMapUnits);
        const auto split = all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2 + 7);
        stream.Pcm(Idr(), frame, {all.begin(), split});
        stream.Pcm(Idr(), frame, {split, all.end()});
        const DecodedStream decoded = DecodeAnnexB(stream.Bytestream());
        EXPECT_EQ(decoded.refusedUnits, 0) << cabac;
        EXPECT_TRUE(decoded.yuv == frame.yuv) << cabac;
        const Judged judged = DecodeWithFfmpeg(stream.Bytestream());
        EXPECT_EQ(judged.complaints, "") << cabac;
        EXPECT_TRUE(judged.yuv == frame.yuv) << "the stream itself is wrong, cabac " << cabac;
    }
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Skipped macroblocks under each of the three context models of P slices, judged by FFmpeg.
TEST(H264WrittenStreams, SkipUnderEveryCabacInitIdc)
{
    const std::vector<Picture> frames = Footage(1);
    Pps pps = Refs(1);
    pps.cabac = true;
    Stream stream(Sequence(77), pps);
    stream.Pcm(Idr(), frames[0]);
    for (int idc = 0; idc < 3; ++idc) {
        SliceHeader p = Coded(SliceType::P, 1 + idc, 2 + 2 * idc);
        p.cabacInitIdc = idc;
        stream.Skips(p);
    }
    const DecodedStream decoded = DecodeAnnexB(stream.Bytestream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, 4);
    const Judged judged = DecodeWithFfmpeg(stream.Bytestream());
    EXPECT_EQ(judged.complaints, "");
    EXPECT_TRUE(decoded.yuv == judged.yuv);
}

} // namespace
} // namespace vorn::test
