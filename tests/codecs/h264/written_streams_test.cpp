// Written streams of what x264 does not make, judged by FFmpeg: the three picture order count types, frame number
// gaps, long-term references and memory management operations, explicit, implicit and reserved weights in P and B
// slices.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264w;

PictureSpec Coded(SliceType type, int frameNum, int pocLsb, int nalRefIdc = 3)
{
    PictureSpec picture;
    picture.header.type = type;
    picture.header.frameNum = frameNum;
    picture.header.pocLsb = pocLsb;
    picture.header.nalRefIdc = nalRefIdc;
    picture.slices = 2;
    return picture;
}

PictureSpec Idr(bool longTerm = false)
{
    PictureSpec picture = Coded(SliceType::I, 0, 0);
    picture.header.idr = true;
    picture.header.longTermReference = longTerm;
    return picture;
}

Sps Frames(int profile, int pocType, int maxRefFrames, int maxReorderFrames)
{
    Sps sps;
    sps.profile = profile;
    sps.pocType = pocType;
    sps.widthMbs = 8;
    sps.heightMapUnits = 6;
    sps.maxRefFrames = maxRefFrames;
    sps.maxReorderFrames = maxReorderFrames;
    sps.maxDecFrameBuffering = maxRefFrames + maxReorderFrames;
    return sps;
}

// I P B B P B B ...: each P predicts from the two before it, each pair of B pictures (not references) sits between
// two P pictures in display order, half of them with temporal direct prediction. Three frames stay references,
// so that what a co-located block predicts from is still in the B picture's list 0 (8.4.1.2.3). Type 1 gives the same
// order as type 0 from an expected increment of 6 per reference frame and offsets for the B pictures.
StreamSpec BPictures(int pocType, Pps pps = {})
{
    StreamSpec spec{Frames(77, pocType, 3, 2), {pps}, {Idr()}};
    spec.sps.offsetForRefFrame = {6};
    spec.sps.offsetForNonRefPic = -4;
    spec.pps[0].refIdxL0Active = 2;
    spec.pps[0].refIdxL1Active = 2;
    for (int n = 1; n <= 4; ++n) {
        PictureSpec p = Coded(SliceType::P, n, pocType == 0 ? 6 * n : 0);
        p.header.activeL0 = n == 1 ? 1 : 0;
        spec.pictures.push_back(p);
        for (const int offset : {4, 2}) {
            PictureSpec b = Coded(SliceType::B, n + 1, pocType == 0 ? 6 * n - offset : 0, 0);
            b.header.deltaPoc[0] = pocType == 1 ? 4 - offset : 0;
            b.header.directSpatial = offset == 4;
            spec.pictures.push_back(b);
        }
    }
    return spec;
}

StreamSpec PocType0()
{
    return BPictures(0);
}
StreamSpec PocType1()
{
    return BPictures(1);
}

// Output in decoding order, with a picture that is not a reference after every reference.
StreamSpec PocType2()
{
    StreamSpec spec{Frames(66, 2, 1, 0), {Pps{}}, {Idr()}};
    for (int n = 1; n <= 4; ++n) {
        spec.pictures.push_back(Coded(SliceType::P, n, 0));
        spec.pictures.push_back(Coded(SliceType::P, n + 1, 0, 0));
    }
    return spec;
}

Reordering Subtract(int absDiffPicNum)
{
    return {0, absDiffPicNum - 1};
}
Reordering LongTerm(int longTermPicNum)
{
    return {2, longTermPicNum};
}

PictureSpec Reordered(int frameNum, std::vector<Reordering> reorderings, int active)
{
    PictureSpec picture = Coded(SliceType::P, frameNum, 0);
    picture.header.reorderL0 = std::move(reorderings);
    picture.header.activeL0 = active;
    return picture;
}

// Gaps in frame_num, up to its wrap at 16: the missing frames take their places in the sliding window of four,
// and push real ones out of it. Lists are reordered so that no block predicts from a frame that was never sent.
StreamSpec FrameNumGaps()
{
    StreamSpec spec{Frames(66, 0, 4, 0), {Pps{}}, {Idr()}};
    spec.sps.gapsAllowed = true;
    spec.pictures.push_back(Coded(SliceType::P, 1, 0));
    // Short-term frames before each picture, the missing ones starred, and the list that the reordering makes.
    spec.pictures.push_back(Reordered(3, {Subtract(2), Subtract(1)}, 2));  // 0 1 2*        -> 1 0
    spec.pictures.push_back(Reordered(4, {Subtract(1), Subtract(2)}, 2));  // 0 1 2* 3      -> 3 1
    spec.pictures.push_back(Reordered(7, {Subtract(3), Subtract(1)}, 2));  // 3 4 5* 6*     -> 4 3
    spec.pictures.push_back(Reordered(8, {Subtract(1), Subtract(3)}, 2));  // 4 5* 6* 7     -> 7 4
    spec.pictures.push_back(Reordered(9, {}, 2));                          // 5* 6* 7 8     -> 8 7
    spec.pictures.push_back(Reordered(11, {Subtract(2), Subtract(1)}, 2)); // 7 8 9 10*     -> 9 8
    spec.pictures.push_back(Reordered(14, {Subtract(3)}, 1));              // 10* 11 12* 13* -> 11
    spec.pictures.push_back(Reordered(15, {}, 1));                         // 11 12* 13* 14 -> 14
    spec.pictures.push_back(Reordered(1, {Subtract(2), Subtract(1)}, 2));  // 13* 14 15 0*  -> 15 14
    spec.pictures.push_back(Reordered(2, {}, 1));                          // 14 15 0* 1    -> 1
    for (std::size_t index = 0; index < spec.pictures.size(); ++index)
        spec.pictures[index].header.pocLsb = static_cast<int>(2 * index);
    return spec;
}

PictureSpec Marked(int frameNum, std::vector<Mmco> mmcos, int active, std::vector<Reordering> reorderings = {})
{
    PictureSpec picture = Reordered(frameNum, std::move(reorderings), active);
    picture.header.mmcos = std::move(mmcos);
    return picture;
}

// Long-term references made by the IDR picture, by marking the current picture and by converting a short-term
// one; unmarked again by number; a reset of all marking and numbering; and a long-term frame unmarked by an I
// picture, which the next lists must no longer hold.
StreamSpec LongTermReferences()
{
    StreamSpec spec{Frames(66, 0, 4, 0), {Pps{}}, {Idr(true)}};
    std::vector<PictureSpec>& pictures = spec.pictures;
    pictures.push_back(Marked(1, {{.op = 4, .maxLongTermFrameIdxPlus1 = 3}}, 1)); // list: L0
    pictures.push_back(Marked(2, {{.op = 6, .longTermFrameIdx = 1}}, 2));         // S1 L0
    pictures.push_back(
        Marked(3, {{.op = 3, .differenceOfPicNumsMinus1 = 1, .longTermFrameIdx = 2}}, 3, {LongTerm(1)})); // L1 S1 L0
    pictures.push_back(Marked(4, {{.op = 2, .longTermPicNum = 0}}, 4));                                   // S3 L0 L1 L2
    pictures.push_back(Marked(5, {{.op = 1, .differenceOfPicNumsMinus1 = 1}}, 4));                        // S4 S3 L1 L2
    pictures.push_back(Marked(6, {{.op = 5}}, 3, {LongTerm(2), Subtract(2)}));                            // L2 S4 S5
    pictures.push_back(Marked(1, {}, 1));                                                                 // S0
    pictures.push_back(Marked(2, {{.op = 4, .maxLongTermFrameIdxPlus1 = 1}, {.op = 6}}, 2));              // S1 S0
    pictures.push_back(Marked(3, {}, 3));                                                                 // S1 S0 L0
    PictureSpec intra = Marked(4, {{.op = 2, .longTermPicNum = 0}}, 0);
    intra.header.type = SliceType::I;
    pictures.push_back(intra);
    pictures.push_back(Marked(5, {}, 4)); // S4 S3 S1 S0
    pictures.push_back(Marked(6, {}, 4)); // S5 S4 S3 S1
    int poc = 0;
    for (std::size_t index = 1; index < pictures.size(); ++index) {
        poc = pictures[index - 1].header.mmcos.size() == 1 && pictures[index - 1].header.mmcos[0].op == 5 ? 2 : poc + 2;
        pictures[index].header.pocLsb = poc;
    }
    return spec;
}

// The IDR picture stays a long-term reference, and each P picture puts it first in its list: co-located blocks of
// temporal direct prediction refer to it, and their vectors are taken unscaled (8.4.1.2.3).
StreamSpec LongTermInBPictures()
{
    StreamSpec spec = BPictures(0);
    spec.pictures[0].header.longTermReference = true;
    for (PictureSpec& picture : spec.pictures) {
        SliceHeader& header = picture.header;
        if (header.type == SliceType::P && header.frameNum >= 2)
            header.reorderL0 = {LongTerm(0)};
        if (header.type == SliceType::B) // the first pair has only the long-term frame and the next P picture
            header.activeL0 = header.activeL1 = header.frameNum == 2 ? 2 : 3;
    }
    return spec;
}

Weight Weighted(int luma, int lumaOffset, int cb, int cr, int chromaOffset)
{
    return {true, luma, lumaOffset, true, {cb, cr}, {chromaOffset, -chromaOffset}};
}

StreamSpec ExplicitWeights()
{
    Pps pps;
    pps.weightedPred = true;
    pps.weightedBipredIdc = 1;
    StreamSpec spec = BPictures(0, pps);
    for (PictureSpec& picture : spec.pictures) {
        SliceHeader& header = picture.header;
        header.lumaLog2Denom = 5;
        header.chromaLog2Denom = 4;
        header.weightsL0 = {Weighted(40, -10, 14, 19, 5), Weighted(24, 12, 20, 12, -3)};
        header.weightsL1 = {Weighted(44, -4, 12, 18, 2), Weight{}};
        if (header.type == SliceType::B)
            header.weightsL0[1].chroma = false;
    }
    return spec;
}

StreamSpec ImplicitWeights()
{
    Pps pps;
    pps.weightedBipredIdc = 2;
    return BPictures(0, pps);
}

// weighted_bipred_idc 3, which the standard reserves: B slices predict with the default weights, as with 0.
StreamSpec ReservedBipredWeights()
{
    Pps pps;
    pps.weightedBipredIdc = 3;
    return BPictures(0, pps);
}

struct WrittenCase {
    const char* name;
    StreamSpec (*make)();
};

const WrittenCase kWritten[] = {
    {"PocType0", PocType0},
    {"PocType1", PocType1},
    {"PocType2", PocType2},
    {"FrameNumGaps", FrameNumGaps},
    {"LongTermReferences", LongTermReferences},
    {"LongTermInBPictures", LongTermInBPictures},
    {"ExplicitWeights", ExplicitWeights},
    {"ImplicitWeights", ImplicitWeights},
    {"ReservedBipredWeights", ReservedBipredWeights},
};

// Where two decodings part: the first frame and macroblock that differ.
std::string FirstDifference(const Bytes& ours, const Bytes& judged, const Sps& sps)
{
    const std::size_t luma = static_cast<std::size_t>(sps.Width()) * sps.Height();
    const std::size_t frameBytes = luma * 3 / 2;
    for (std::size_t at = 0; at < std::min(ours.size(), judged.size()); ++at) {
        if (ours[at] == judged[at])
            continue;
        const std::size_t inFrame = at % frameBytes;
        const bool chroma = inFrame >= luma;
        const std::size_t inPlane = chroma ? (inFrame - luma) % (luma / 4) : inFrame;
        const int width = chroma ? sps.Width() / 2 : sps.Width();
        const int size = chroma ? 8 : 16;
        const int mb_x = static_cast<int>(inPlane % static_cast<std::size_t>(width)) / size;
        const int mb_y = static_cast<int>(inPlane / static_cast<std::size_t>(width)) / size;
        return "frame " + std::to_string(at / frameBytes) + ", macroblock " +
               std::to_string(mb_y * sps.widthMbs + mb_x) + (chroma ? " (chroma)" : " (luma)") + ": " +
               std::to_string(ours[at]) + " for " + std::to_string(judged[at]);
    }
    return ours.size() == judged.size() ? "none" : "in length";
}

class H264FfmpegJudgedStreams : public testing::TestWithParam<WrittenCase> {};

TEST_P(H264FfmpegJudgedStreams, DecodeAsFfmpegDoes)
{
    const StreamSpec spec = GetParam().make();
    const Bytes stream = AnnexB(WriteStream(spec));
    const Judged judged = DecodeWithFfmpeg(stream);
    EXPECT_EQ(judged.complaints, "");
    const std::size_t frameBytes = static_cast<std::size_t>(spec.sps.Width()) * spec.sps.Height() * 3 / 2;
    ASSERT_EQ(judged.yuv.size(), frameBytes * spec.pictures.size());

    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, static_cast<int>(spec.pictures.size()));
    EXPECT_TRUE(decoded.yuv == judged.yuv)
        << "first difference: " << FirstDifference(decoded.yuv, judged.yuv, spec.sps);
}

INSTANTIATE_TEST_SUITE_P(Features, H264FfmpegJudgedStreams, testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// The order counts that reach the caller: a stream taken up at an I picture whose pic_order_cnt_lsb lies in the upper
// half counts up from MaxPicOrderCntLsb, not below 0; an IDR picture of type 1 counts from 0 whatever its
// delta_pic_order_cnt[0]; negative counts stay.
TEST(H264PictureOrder, ReachesTheCallerAsTheDecoderCountsIt)
{
    constexpr int kMaxLsb = 16;
    StreamSpec takenUp{Frames(66, 0, 1, 0), {Pps{}}, {Coded(SliceType::I, 0, 12), Coded(SliceType::P, 1, 14)}};
    takenUp.sps.log2MaxPocLsb = 4;
    StreamSpec idrDelta{Frames(66, 1, 1, 0), {Pps{}}, {Idr(), Coded(SliceType::P, 1, 0)}};
    idrDelta.sps.offsetForRefFrame = {2};
    idrDelta.pictures[0].header.deltaPoc[0] = 6;
    StreamSpec negative{Frames(77, 1, 1, 1), {Pps{}}, {Idr(), Coded(SliceType::P, 1, 0)}};
    negative.sps.offsetForRefFrame = {2};
    negative.pictures[1].header.deltaPoc[0] = -5;
    const struct {
        const char* name;
        const StreamSpec& written;
        std::vector<int> pocs;
    } cases[] = {
        {"taken up", takenUp, {kMaxLsb + 12, kMaxLsb + 14}},
        {"IDR delta", idrDelta, {0, 2}},
        {"negative", negative, {-3, 0}},
    };
    for (const auto& c : cases) {
        const DecodedStream decoded = DecodeAnnexB(AnnexB(WriteStream(c.written)));
        EXPECT_EQ(decoded.refusedUnits, 0) << c.name;
        EXPECT_EQ(decoded.pocs, c.pocs) << c.name;
    }
}

} // namespace
} // namespace vorn::test
