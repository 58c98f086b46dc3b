// Streams from the tests' own writer, for what encoders do not make, held to FFmpeg's decoding of them or, for slice
// groups, to the pcm samples that they carry.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/stream_writer.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vorn::test {
namespace {

using namespace h264;

constexpr int kWidthInMbs = 4;
constexpr int kHeightInMbs = 3;
constexpr int kMbs = kWidthInMbs * kHeightInMbs;
constexpr std::size_t kFrameBytes = 16 * kWidthInMbs * 16 * kHeightInMbs * 3 / 2;

// Distinct pictures of camera footage.
std::vector<Bytes> Footage(int count)
{
    const Scratch scratch;
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf", "select='not(mod(n\\,7))',scale=64x48", "-frames:v", count,
             "-pix_fmt yuv420p -f rawvideo", scratch / "frames.yuv"});
    const Bytes all = ReadBytes(scratch / "frames.yuv");
    std::vector<Bytes> frames;
    for (int i = 0; i < count; ++i)
        frames.emplace_back(all.begin() + i * kFrameBytes, all.begin() + (i + 1) * kFrameBytes);
    return frames;
}

Bytes FfmpegDecoding(const Bytes& stream)
{
    const Scratch scratch;
    WriteBytes(scratch / "stream.264", stream);
    RunTool({"ffmpeg -v error -threads 1 -i", scratch / "stream.264",
             "-fps_mode passthrough -f rawvideo -pix_fmt yuv420p", scratch / "out.yuv"});
    return ReadBytes(scratch / "out.yuv");
}

std::vector<int> AllMacroblocks()
{
    std::vector<int> all(kMbs);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

SliceOptions Idr(int pocLsb = 0)
{
    SliceOptions s;
    s.idr = true;
    s.nalRefIdc = 3;
    s.pocLsb = pocLsb;
    s.macroblocks = AllMacroblocks();
    return s;
}

// A P or B picture whose macroblocks take the given directions and indices in turn.
SliceOptions Copy(int type, int frameNum, int pocLsb, std::vector<CopyMacroblock> pattern, int nalRefIdc = 1)
{
    SliceOptions s;
    s.sliceType = type;
    s.frameNum = frameNum;
    s.pocLsb = pocLsb;
    s.nalRefIdc = nalRefIdc;
    s.macroblocks = AllMacroblocks();
    for (int i = 0; i < kMbs; ++i)
        s.copies.push_back(pattern[i % pattern.size()]);
    return s;
}

MemoryManagementOperation Mmco(std::uint32_t op, std::uint32_t a = 0)
{
    MemoryManagementOperation m;
    m.memory_management_control_operation = op;
    m.difference_of_pic_nums_minus1 = a;
    m.long_term_pic_num = a;
    m.long_term_frame_idx = a;
    m.max_long_term_frame_idx_plus1 = a;
    return m;
}

PictureOptions Refs(int l0, int l1 = 1, bool weightedPred = false, int weightedBipredIdc = 0)
{
    PictureOptions options;
    options.numRefIdxActive[0] = l0;
    options.numRefIdxActive[1] = l1;
    options.weightedPred = weightedPred;
    options.weightedBipredIdc = weightedBipredIdc;
    return options;
}

SequenceOptions Sequence(int profile = 66, int pocType = 0, int numRefFrames = 4, bool gapsAllowed = false)
{
    SequenceOptions options;
    options.profile = profile;
    options.pocType = pocType;
    options.numRefFrames = numRefFrames;
    options.gapsAllowed = gapsAllowed;
    return options;
}

SequenceOptions PocType1()
{
    SequenceOptions options = Sequence(66, 1);
    options.offsetForNonRefPic = -1;
    options.offsetForRefFrame = {4, 2};
    return options;
}

struct Scenario {
    const char* name;
    SequenceOptions sequence;
    PictureOptions picture;
    // Builds the stream's pictures with the writer, from the pictures of footage.
    void (*write)(StreamWriter& writer, const std::vector<Bytes>& frames);
};

// Four pcm pictures of frame_num 0 to 3 (the first an IDR), then what the scenario adds.
void FourReferences(StreamWriter& w, const std::vector<Bytes>& frames, int pocStep = 2)
{
    w.PcmSlice(Idr(), frames[0]);
    for (int i = 1; i < 4; ++i) {
        SliceOptions s;
        s.frameNum = i;
        s.pocLsb = pocStep * i;
        s.deltaPocCnt0 = 0;
        s.macroblocks = AllMacroblocks();
        w.PcmSlice(s, frames[i]);
    }
}

const std::vector<CopyMacroblock> kEveryIndex = {{0, {0, 0}}, {0, {1, 0}}, {0, {2, 0}}, {0, {3, 0}}};

const Scenario kScenarios[] = {
    {"LongTermAndReordering", Sequence(), Refs(4),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         FourReferences(w, f);
         // Frame 3 becomes long-term 0, frame 1 is dropped; then the list starts with the long-term one.
         SliceOptions p = Copy(P_SLICE, 4, 8, kEveryIndex);
         p.mmco = {Mmco(3, 0), Mmco(1, 2)};
         w.CopySlice(p);
         // The long-term frame first, then frame 4 (abs_diff_pic_num_minus1 0 from frame_num 5).
         SliceOptions q = Copy(P_SLICE, 5, 10, kEveryIndex);
         q.reordering[0] = {{2, 0}, {0, 0}};
         w.CopySlice(q);
     }},
    {"LongTermOfTheCurrentAndLimits", Sequence(), Refs(3),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         FourReferences(w, f);
         // Long-term indices up to 1; frame 0 goes, and the current picture becomes long-term 1.
         const std::vector<CopyMacroblock> firstThree = {{0, {2, 0}}, {0, {0, 0}}, {0, {1, 0}}};
         SliceOptions p = Copy(P_SLICE, 4, 8, firstThree);
         p.mmco = {Mmco(4, 2), Mmco(1, 3), Mmco(6, 1)};
         w.CopySlice(p);
         SliceOptions q = Copy(P_SLICE, 5, 10, firstThree);
         q.mmco = {Mmco(2, 1)};
         w.CopySlice(q);
         w.CopySlice(Copy(P_SLICE, 6, 12, firstThree));
     }},
    {"MemoryReset", Sequence(), Refs(2),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         FourReferences(w, f);
         SliceOptions p = Copy(P_SLICE, 4, 8, kEveryIndex);
         p.mmco = {Mmco(5)};
         w.CopySlice(p);
         w.CopySlice(Copy(P_SLICE, 1, 2, {{0, {0, 0}}}));
         w.CopySlice(Copy(P_SLICE, 2, 4, kEveryIndex));
     }},
    {"FrameNumberGaps", Sequence(66, 0, 6, true), Refs(4),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         FourReferences(w, f);
         // frame_num 4 and 5 are skipped: indices 2 and 3 reach the frames before them.
         w.CopySlice(Copy(P_SLICE, 6, 12, {{0, {2, 0}}, {0, {3, 0}}}));
         w.CopySlice(Copy(P_SLICE, 7, 14, {{0, {0, 0}}, {0, {3, 0}}}));
     }},
    {"PocType1NonReference", PocType1(), Refs(4),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         FourReferences(w, f);
         SliceOptions b = Copy(P_SLICE, 4, 0, kEveryIndex, 0);
         b.deltaPocCnt0 = -5; // shown before frame 3
         w.CopySlice(b);
         w.CopySlice(Copy(P_SLICE, 4, 0, kEveryIndex));
     }},
    {"ExplicitBiWeights", Sequence(77), Refs(2, 2, true, 1),
     [](StreamWriter& w, const std::vector<Bytes>& f) {
         w.PcmSlice(Idr(), f[0]);
         SliceOptions p;
         p.frameNum = 1;
         p.pocLsb = 8;
         p.macroblocks = AllMacroblocks();
         w.PcmSlice(p, f[1]);
         SliceOptions b = Copy(B_SLICE, 2, 4, {{2, {0, 0}}, {2, {1, 1}}, {0, {1, 0}}, {1, {0, 1}}}, 0);
         b.weights.luma_log2_weight_denom = 5;
         b.weights.chroma_log2_weight_denom = 3;
         for (int list = 0; list < 2; ++list)
             for (int i = 0; i < 2; ++i)
                 b.weights.weights[list][i] = {{20 + 17 * i - 9 * list, 5 + 2 * i, 11 - 3 * list},
                                               {-7 + 5 * list, 3 * i, 9 - 4 * i}};
         w.CopySlice(b);
     }},
};

class H264WrittenStreams : public testing::TestWithParam<Scenario> {};

TEST_P(H264WrittenStreams, DecodeAsFfmpegDoes)
{
    const Scenario& scenario = GetParam();
    StreamWriter writer(scenario.sequence, scenario.picture);
    scenario.write(writer, Footage(4));
    const Bytes expected = FfmpegDecoding(writer.Stream());
    const DecodedStream decoded = DecodeAnnexB(writer.Stream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.yuv.size(), expected.size());
    EXPECT_TRUE(decoded.yuv == expected);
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
    PictureOptions picture;
    std::uint32_t changeCycle;
    std::vector<int> groupOf; // the group of each macroblock, worked out here from the standard's rules
};

PictureOptions Groups(int count, int mapType)
{
    PictureOptions options;
    options.sliceGroups = count;
    options.mapType = mapType;
    return options;
}

Grouping Interleaved()
{
    Grouping g{"Interleaved", Groups(3, 0), 0, {}};
    g.picture.runLengths = {2, 1, 3};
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
    g.picture.rectangles = {{5, 6}, {0, 9}}; // group 0 on top of group 1; the rest is group 2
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
    g.picture.changeDirection = true; // the first units of the column order go to group 1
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
    g.picture.groupOfUnit = g.groupOf;
    return g;
}

class H264SliceGroups : public testing::TestWithParam<Grouping> {};

TEST_P(H264SliceGroups, PlacePcmMacroblocksInAnySliceOrder)
{
    const Grouping& g = GetParam();
    const std::vector<Bytes> frames = Footage(2);
    StreamWriter writer(Sequence(), g.picture);
    // Each group in two slices, written last group first and the halves crosswise.
    for (int picture = 0; picture < 2; ++picture) {
        std::vector<SliceOptions> slices;
        for (int group = 0; group < g.picture.sliceGroups; ++group) {
            std::vector<int> members;
            for (int i = 0; i < kMbs; ++i)
                if (g.groupOf[i] == group)
                    members.push_back(i);
            const std::size_t half = (members.size() + 1) / 2;
            for (const auto& part : {std::vector<int>(members.begin() + half, members.end()),
                                     std::vector<int>(members.begin(), members.begin() + half)}) {
                if (part.empty())
                    continue;
                SliceOptions s = picture == 0 ? Idr() : SliceOptions{};
                s.frameNum = picture;
                s.pocLsb = 2 * picture;
                s.macroblocks = part;
                s.sliceGroupChangeCycle = g.changeCycle;
                slices.push_back(s);
            }
        }
        for (auto it = slices.rbegin(); it != slices.rend(); ++it)
            writer.PcmSlice(*it, frames[picture]);
    }
    const DecodedStream decoded = DecodeAnnexB(writer.Stream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    Bytes expected = frames[0];
    expected.insert(expected.end(), frames[1].begin(), frames[1].end());
    EXPECT_TRUE(decoded.yuv == expected);
}

INSTANTIATE_TEST_SUITE_P(MapTypes, H264SliceGroups,
                         testing::Values(Interleaved(), Dispersed(), Foreground(), RasterScan(), Wipe(), Explicit()),
                         [](const auto& info) { return std::string(info.param.name); });

// Macroblocks of `from` replace those of `frame` at the given addresses, in every plane.
void TakeMacroblocks(Bytes& frame, const Bytes& from, const std::vector<int>& addresses)
{
    constexpr int kWidth = 16 * kWidthInMbs;
    constexpr std::size_t kLumaBytes = kWidth * 16 * kHeightInMbs;
    for (const int address : addresses) {
        const int x = address % kWidthInMbs;
        const int y = address / kWidthInMbs;
        for (int plane = 0; plane < 3; ++plane) {
            const int size = plane == 0 ? 16 : 8;
            const int width = plane == 0 ? kWidth : kWidth / 2;
            const std::size_t base = plane == 0 ? 0 : kLumaBytes + (plane - 1) * kLumaBytes / 4;
            for (int row = 0; row < size; ++row) {
                const std::size_t at = base + static_cast<std::size_t>(y * size + row) * width + x * size;
                std::copy_n(from.begin() + at, size, frame.begin() + at);
            }
        }
    }
}

// A macroblock is decoded once in a picture, as rows behind decoding may be filtered already: a slice that runs into
// decoded macroblocks is refused there, and those stand.
TEST(H264OverlappingSlices, KeepTheMacroblocksDecodedFirst)
{
    const std::vector<Bytes> frames = Footage(2);
    StreamWriter writer(Sequence(), PictureOptions{});
    SliceOptions later = Idr();
    later.macroblocks = {4, 5, 6, 7, 8, 9, 10, 11};
    writer.PcmSlice(later, frames[0]);
    SliceOptions overlapping = Idr();
    overlapping.macroblocks = {0, 1, 2, 3, 4, 5, 6, 7};
    writer.PcmSlice(overlapping, frames[1]);
    const DecodedStream decoded = DecodeAnnexB(writer.Stream());
    EXPECT_EQ(decoded.refusedUnits, 1);
    ASSERT_EQ(decoded.frames, 1);
    Bytes expected = frames[0];
    TakeMacroblocks(expected, frames[1], {0, 1, 2, 3});
    EXPECT_TRUE(decoded.yuv == expected);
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
    const Scratch scratch;
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=1920:1088 -frames:v 1 -pix_fmt yuv420p -f rawvideo",
             scratch / "frame.yuv"});
    const Bytes frame = ReadBytes(scratch / "frame.yuv");
    for (const bool cabac : {false, true}) {
        SequenceOptions sequence = Sequence(77);
        sequence.widthInMbs = kWidth / 16;
        sequence.heightInMbs = kHeight / 16;
        PictureOptions picture = Refs(1);
        picture.cabac = cabac;
        StreamWriter writer(sequence, picture);
        SliceOptions idr = Idr();
        idr.macroblocks.resize(sequence.widthInMbs * sequence.heightInMbs);
        std::iota(idr.macroblocks.begin(), idr.macroblocks.end(), 0);
        // Two slices, so that the second starts without neighbours above it in its own slice.
        SliceOptions second = idr;
        idr.macroblocks.resize(idr.macroblocks.size() / 2 + 7);
        second.macroblocks.erase(second.macroblocks.begin(), second.macroblocks.begin() + idr.macroblocks.size());
        writer.PcmSlice(idr, frame);
        writer.PcmSlice(second, frame);
        const DecodedStream decoded = DecodeAnnexB(writer.Stream());
        EXPECT_EQ(decoded.refusedUnits, 0) << cabac;
        EXPECT_TRUE(decoded.yuv == frame) << cabac;
        EXPECT_TRUE(FfmpegDecoding(writer.Stream()) == frame) << "the stream itself is wrong, cabac " << cabac;
    }
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Skipped macroblocks under each of the three context models of P slices, judged by FFmpeg.
TEST(H264WrittenStreams, SkipUnderEveryCabacInitIdc)
{
    const std::vector<Bytes> frames = Footage(1);
    PictureOptions picture = Refs(1);
    picture.cabac = true;
    StreamWriter writer(Sequence(77), picture);
    writer.PcmSlice(Idr(), frames[0]);
    for (int idc = 0; idc < 3; ++idc) {
        SliceOptions p;
        p.sliceType = P_SLICE;
        p.frameNum = 1 + idc;
        p.pocLsb = 2 + 2 * idc;
        p.macroblocks = AllMacroblocks();
        writer.SkipSlice(p, idc);
    }
    const DecodedStream decoded = DecodeAnnexB(writer.Stream());
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, 4);
    EXPECT_TRUE(decoded.yuv == FfmpegDecoding(writer.Stream()));
}

} // namespace
} // namespace vorn::test
