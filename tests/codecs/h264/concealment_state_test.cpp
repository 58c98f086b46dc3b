// The records of damage and concealment: the flags of the syntax-element classes, the condition maps and segments,
// and what the decoding loop writes into them for whole, cut and missing slices and for each kind of macroblock.
#include "codecs/h264/decoder.h"
#include "codecs/h264/decoder/decoder_object.h"
#include "tests/codecs/h264/units.h"
#include "tests/codecs/h264/writer/slice_writer.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264;

// One row per class: the classes that flagging it flags.
struct Flagging {
    int se;
    std::vector<int> flagged;
};

// The rows follow two chains, 0 1 2 3 5 11 12 13 14 15 and 4 6 7 8 9 10. Flagging a class flags it
// and whatever comes after it in its chain, so 9 flags 9 and 10 but nothing in the other chain.
// Classes 16 and 17 stand alone.
const Flagging kFlaggings[] = {
    {0, {0, 1, 2, 3, 5, 11, 12, 13, 14, 15}},
    {1, {1, 2, 3, 5, 11, 12, 13, 14, 15}},
    {2, {2, 3, 5, 11, 12, 13, 14, 15}},
    {3, {3, 5, 11, 12, 13, 14, 15}},
    {4, {4, 6, 7, 8, 9, 10}}, // leaves 0 to 3 and 11 to 15 clear
    {5, {5, 11, 12, 13, 14, 15}},
    {6, {6, 7, 8, 9, 10}},
    {9, {9, 10}},
    {10, {10}},
    {11, {11, 12, 13, 14, 15}},
    {14, {14, 15}},
    {15, {15}},
    {16, {16}},
    {17, {17}},
};

TEST(H264ConcealmentFlags, FlagTheClassesThatDependOnTheFlaggedOne)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    for (const Flagging& row : kFlaggings) {
        // Flags add up over calls, so each row has to start from a clean set.
        reset_ec_flags(decoder.get());
        set_ec_flag(decoder.get(), row.se);
        for (int se = 0; se < kEcFlags; ++se) {
            const bool expected = std::find(row.flagged.begin(), row.flagged.end(), se) != row.flagged.end();
            EXPECT_EQ(decoder->concealment.ec_flag[se], expected ? 1 : 0) << "class " << row.se << " flags " << se;
        }
    }
}

TEST(H264ConcealmentFlags, StandInValuesFollowTheClass)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    SyntaxElement element;
    element.type = 0;
    element.len = 7;
    // With no flag set the call returns 0 and leaves the element as it was, here with its length
    // of 7.
    EXPECT_EQ(get_concealed_element(decoder.get(), &element), 0);
    EXPECT_EQ(element.len, 7);

    // Flagging 0 and 4 together covers both chains: 0, 1, 5 and 15 hang on the first, 6 on the
    // second.
    set_ec_flag(decoder.get(), 0);
    set_ec_flag(decoder.get(), 4);
    const struct {
        int se;
        int len;
    } kStandIns[] = {{0, 31}, {6, 5}, {1, 1}, {5, 1}, {15, 1}};
    for (const auto& standIn : kStandIns) {
        element.type = standIn.se;
        // The value 99 matches no expected result, so the checks pass only if the call writes both
        // len and inf.
        element.len = element.inf = 99;
        EXPECT_EQ(get_concealed_element(decoder.get(), &element), 1) << standIn.se;
        EXPECT_EQ(element.len, standIn.len) << standIn.se;
        EXPECT_EQ(element.inf, 0) << standIn.se;
    }
    // No flag exists for a class beyond the eighteen, so nothing stands in for it.
    element.type = kEcFlags;
    EXPECT_EQ(get_concealed_element(decoder.get(), &element), 0);
}

constexpr int kWidth = 64; // samples: 4 macroblocks, 8 luma blocks a row
constexpr int kMbs = 12;

// Gathers the four luma entries of a macroblock. The luma map holds one entry per 8x8 block, 8 to
// a row, while the chroma maps hold one per macroblock. Macroblock 5 lies in row 1, column 1, so
// top is 2 * 1 * 8 + 2 = 18 and the entries are 18, 19, 26 and 27.
std::vector<int> MbLuma(const ErcVariables& e, int mb)
{
    const int top = 2 * (mb / 4) * 8 + 2 * (mb % 4);
    return {e.yCondition[top], e.yCondition[top + 1], e.yCondition[top + 8], e.yCondition[top + 9]};
}

TEST(H264ConcealmentMaps, ResetStartsEverySegmentAsTheWholeCorruptedPicture)
{
    auto errorVar = ercOpen();
    ercReset(errorVar.get(), kMbs, 3, kWidth);
    ASSERT_EQ(errorVar->nOfMBs, kMbs);
    ASSERT_EQ(errorVar->yCondition.size(), 4u * kMbs);
    for (const ErcSegment& segment : errorVar->segments) {
        EXPECT_EQ(segment.startMBPos, 0);
        EXPECT_EQ(segment.endMBPos, kMbs - 1);
        EXPECT_EQ(segment.fCorrupted, 1);
    }
    // The second reset with the same sizes keeps the first picture's luma map as the previous one.
    ercSegmentStart(4, 0, errorVar.get());
    // Marking macroblocks 4 and 5 correct makes the first map differ from an empty one; otherwise
    // the comparison with the previous map could not tell a kept map from a fresh one.
    ercSegmentStop(5, 0, errorVar.get());
    ercMarkSegmentOk(kWidth, errorVar.get());
    const std::vector<int> first = errorVar->yCondition;
    ercReset(errorVar.get(), kMbs, 3, kWidth);
    EXPECT_EQ(errorVar->prevFrameYCondition, first);
    EXPECT_EQ(std::count(errorVar->yCondition.begin(), errorVar->yCondition.end(), kErcEmpty), 4 * kMbs);
    // Marking the segment had moved currSegment on, so this shows that the reset takes it back to
    // the first.
    EXPECT_EQ(errorVar->currSegment, 0);

    // A new picture size makes the maps anew, with no previous picture.
    ercReset(errorVar.get(), 2 * kMbs, 5, kWidth);
    EXPECT_EQ(errorVar->yCondition.size(), 8u * kMbs);
    EXPECT_EQ(errorVar->segments.size(), 5u);
    EXPECT_EQ(std::count(errorVar->prevFrameYCondition.begin(), errorVar->prevFrameYCondition.end(), kErcEmpty),
              8 * kMbs);
}

TEST(H264ConcealmentMaps, SegmentsAndMacroblocksAreMarked)
{
    auto errorVar = ercOpen();
    ercReset(errorVar.get(), kMbs, kMbs, kWidth);
    ercSegmentStart(0, 0, errorVar.get());
    ercSegmentStop(5, 0, errorVar.get());
    ercMarkSegmentOk(kWidth, errorVar.get());
    // Macroblocks 0 to 5 form a good segment, 6 to 9 a lost one, and 10 and 11 belong to none, so
    // the maps end up with three different conditions.
    ercSegmentStart(6, 1, errorVar.get());
    ercSegmentStop(9, 1, errorVar.get());
    ercMarkSegmentLost(kWidth, errorVar.get());
    ercMarkSegmentLost(kWidth, errorVar.get()); // counted once
    EXPECT_EQ(errorVar->nOfCorruptedSegments, 1);
    EXPECT_EQ(errorVar->segments[0].fCorrupted, 0);
    EXPECT_EQ(errorVar->segments[1].fCorrupted, 1);
    // Each closed segment moves the index on by one; the repeated call for the lost one changes
    // neither the index nor the count.
    EXPECT_EQ(errorVar->currSegment, 2);
    for (int mb = 0; mb < kMbs; ++mb) {
        const int expected = mb <= 5 ? kErcCorrect : mb <= 9 ? kErcCorrupted : kErcEmpty;
        EXPECT_EQ(MbLuma(*errorVar, mb), std::vector<int>(4, expected)) << mb;
        EXPECT_EQ(errorVar->uCondition[mb], expected) << mb;
        EXPECT_EQ(errorVar->vCondition[mb], expected) << mb;
    }

    // The second argument picks the plane: -1 is all three, 0 luma and 2 the V plane. Macroblock 7
    // was corrupted and becomes concealed throughout, whereas 10 and 11 were empty and change only
    // in the plane named.
    ercMarkMbConcealed(7, -1, kWidth, errorVar.get());
    EXPECT_EQ(MbLuma(*errorVar, 7), std::vector<int>(4, kErcConcealed));
    EXPECT_EQ(errorVar->uCondition[7], kErcConcealed);
    EXPECT_EQ(errorVar->vCondition[7], kErcConcealed);
    ercMarkMbConcealed(10, 2, kWidth, errorVar.get());
    EXPECT_EQ(MbLuma(*errorVar, 10), std::vector<int>(4, kErcEmpty));
    EXPECT_EQ(errorVar->uCondition[10], kErcEmpty);
    EXPECT_EQ(errorVar->vCondition[10], kErcConcealed);
    ercMarkMbConcealed(11, 0, kWidth, errorVar.get());
    EXPECT_EQ(MbLuma(*errorVar, 11), std::vector<int>(4, kErcConcealed));
    EXPECT_EQ(errorVar->uCondition[11], kErcEmpty);
    // Out of the picture: nothing.
    ercMarkMbConcealed(kMbs, -1, kWidth, errorVar.get());
    // The reset made kMbs segments, so index kMbs is one past the last, just as macroblock kMbs is
    // above.
    ercSegmentStart(0, kMbs, errorVar.get());
}

TEST(H264ConcealmentMaps, DisabledOrMissingRecordsChangeNothing)
{
    auto errorVar = ercOpen();
    ercReset(errorVar.get(), kMbs, 2, kWidth);
    // Recording is switched off only after a reset, so that the maps exist and any change would
    // show. Even the later reset to twice the size is ignored, and nOfMBs stays 12.
    ercSetEnabled(errorVar.get(), 0);
    ercSegmentStart(3, 0, errorVar.get());
    ercSegmentStop(5, 0, errorVar.get());
    ercMarkSegmentLost(kWidth, errorVar.get());
    ercMarkMbConcealed(1, -1, kWidth, errorVar.get());
    ercReset(errorVar.get(), 2 * kMbs, 2, kWidth);
    EXPECT_EQ(errorVar->nOfMBs, kMbs);
    EXPECT_EQ(errorVar->segments[0].startMBPos, 0);
    EXPECT_EQ(errorVar->currSegment, 0);
    EXPECT_EQ(std::count(errorVar->yCondition.begin(), errorVar->yCondition.end(), kErcEmpty), 4 * kMbs);
    EXPECT_EQ(errorVar->uCondition[1], kErcEmpty);

    ercReset(nullptr, kMbs, 2, kWidth);
    ercMarkSegmentOk(kWidth, nullptr);
    ercMarkMbConcealed(0, -1, kWidth, nullptr);

    DecoderPtr decoder(V264_CreateDecoderObject());
    ercInit(decoder.get(), kWidth, 48, 1);
    // A 64x48 picture has 12 macroblocks with four motion records each, one per quarter: 48.
    EXPECT_EQ(decoder->concealment.erc_object_list.size(), 48u);
    ASSERT_TRUE(decoder->concealment.errorVar);
    EXPECT_EQ(decoder->concealment.errorVar->concealment, 1);
    // Besides releasing the maps, this clears the decoder's own pointer and its list of motion
    // records.
    ercFree(decoder.get(), decoder->concealment.errorVar.get());
    EXPECT_FALSE(decoder->concealment.errorVar);
    EXPECT_TRUE(decoder->concealment.erc_object_list.empty());
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

using h264w::Inter;
using h264w::Picture;
using h264w::SliceType;
using h264w::SliceWriter;

// A 4x3-macroblock stream decoded unit by unit, so that the records can be read after each picture.
class Decoding {
public:
    Decoding() : m_decoder(V264_CreateDecoderObject())
    {
        V264_StartDecoder(m_decoder.get());
        m_sps.widthMbs = 4;
        m_sps.heightMapUnits = 3;
        m_sps.maxRefFrames = 2;
        m_sps.profile = 77;
        m_pps.deblockingControlPresent = true;
        Feed(h264w::WriteSps(m_sps));
        Feed(h264w::WritePps(m_pps));
    }

    // Parameter sets go through the general unit handler. A slice takes two steps, and its data
    // are decoded only if start_slice returned kOk; otherwise that status is handed back, so a
    // caller sees the first failure.
    int Feed(const Bytes& unit)
    {
        const NaluPtr nalu = MakeNalu(unit);
        if (nalu->nal_unit_type != NALU_TYPE_SLICE && nalu->nal_unit_type != NALU_TYPE_IDR)
            return V264_ProcessNalu(m_decoder.get(), *nalu);
        const int started = start_slice(m_decoder.get(), *nalu, nullptr, nullptr);
        return started == kOk ? V264_ProcessNaluSlice(m_decoder.get()) : started;
    }

    h264w::SliceHeader Header(SliceType type, int firstMb, int frameNum, int pocLsb, int nalRefIdc = 3) const
    {
        h264w::SliceHeader header = h264w::UnfilteredSlice(type, frameNum, pocLsb, nalRefIdc);
        header.idr = type == SliceType::I;
        header.firstMb = firstMb;
        return header;
    }

    // The I picture as three slices of one macroblock row each.
    std::vector<Bytes> PcmRows()
    {
        std::vector<Bytes> slices;
        for (int row = 0; row < 3; ++row) {
            SliceWriter slice(m_sps, m_pps, Header(SliceType::I, 4 * row, 0, 0));
            for (int mb = 4 * row; mb < 4 * row + 4; ++mb)
                slice.Pcm(m_source, mb);
            slices.push_back(slice.Unit());
        }
        return slices;
    }

    void End() { V264_EndDecoder(m_decoder.get()); }
    void Stop() { V264_StopDecoder(m_decoder.get()); }

    const h264w::Sps& Sps() const { return m_sps; }
    const h264w::Pps& Pps() const { return m_pps; }
    const ConcealmentState& State() const { return m_decoder->concealment; }
    // Valid only until Stop, which frees the maps and leaves the pointer empty.
    const ErcVariables& Maps() const { return *m_decoder->concealment.errorVar; }
    const Picture& Source() const { return m_source; }

private:
    DecoderPtr m_decoder;
    h264w::Sps m_sps;
    h264w::Pps m_pps;
    // The size must match the sequence parameter set: 4 by 3 macroblocks are 64x48 samples.
    Picture m_source = Picture::Pattern(64, 48, 3);
};

// Reduces the maps to one condition per macroblock. The planes and the four luma blocks have to
// agree; a mismatch fails the test but still yields the first luma entry, so the caller's
// comparison is reported as well.
std::vector<int> Conditions(const ErcVariables& e)
{
    std::vector<int> perMb;
    for (int mb = 0; mb < kMbs; ++mb) {
        const std::vector<int> luma = MbLuma(e, mb);
        EXPECT_EQ(std::count(luma.begin(), luma.end(), luma[0]), 4) << mb;
        EXPECT_EQ(e.uCondition[mb], luma[0]) << mb;
        EXPECT_EQ(e.vCondition[mb], luma[0]) << mb;
        perMb.push_back(luma[0]);
    }
    return perMb;
}

TEST(H264ConcealmentRecords, WholeSlicesAreCorrect)
{
    Decoding decoding;
    for (const Bytes& slice : decoding.PcmRows())
        EXPECT_EQ(decoding.Feed(slice), kOk);
    // Each slice marks its macroblocks as it finishes, so the maps are complete here without End.
    // They have to be read before Stop.
    EXPECT_EQ(Conditions(decoding.Maps()), std::vector<int>(kMbs, kErcCorrect));
    EXPECT_EQ(decoding.Maps().nOfCorruptedSegments, 0);
    EXPECT_EQ(decoding.Maps().currSegment, 3);
    decoding.Stop();
    EXPECT_FALSE(decoding.State().errorVar);
    EXPECT_TRUE(decoding.State().erc_object_list.empty());
}

// What no slice brought is concealed; a slice that breaks is a lost segment, and what it decoded before the break
// stays marked corrupted.
TEST(H264ConcealmentRecords, MissingAndCutSlicesAreMarked)
{
    // In the lists 3 is correct, 2 concealed and 1 corrupted. Both cases damage the middle row,
    // macroblocks 4 to 7. A missing slice opens no segment and so counts as none corrupted; a cut
    // one counts as one.
    const struct {
        const char* name;
        bool cut; // else missing
        std::vector<int> conditions;
        int corruptedSegments;
    } kCases[] = {
        {"missing", false, {3, 3, 3, 3, 2, 2, 2, 2, 3, 3, 3, 3}, 0},
        {"cut", true, {3, 3, 3, 3, 1, 2, 2, 2, 3, 3, 3, 3}, 1},
    };
    for (const auto& c : kCases) {
        Decoding decoding;
        std::vector<Bytes> slices = decoding.PcmRows();
        if (c.cut) // the whole of macroblock 4 and half of macroblock 5
            slices[1].resize(slices[1].size() / 2);
        else
            slices.erase(slices.begin() + 1);
        for (const Bytes& slice : slices)
            decoding.Feed(slice);
        // Ending the decoder finishes the picture. That is when macroblocks no slice delivered are
        // concealed, so the maps are read only afterwards.
        decoding.End();
        EXPECT_EQ(Conditions(decoding.Maps()), c.conditions) << c.name;
        EXPECT_EQ(decoding.Maps().nOfCorruptedSegments, c.corruptedSegments) << c.name;
        // One segment is used per slice fed: 3 in the cut case, 2 in the missing one.
        EXPECT_EQ(decoding.Maps().currSegment, slices.size()) << c.name;
        if (c.cut) {
            const ErcSegment& lost = decoding.Maps().segments[1];
            EXPECT_EQ(lost.startMBPos, 4);
            EXPECT_EQ(lost.endMBPos, 5);
            EXPECT_EQ(lost.fCorrupted, 1);
        }
    }
}

ErcObject Record(int regionMode, int x, int y, int ref = 0)
{
    ErcObject record;
    record.regionMode = regionMode;
    record.mv = {x, y};
    record.ref = ref;
    return record;
}

// The list holds four consecutive records per macroblock, so macroblock 5 owns entries 20 to 23.
// The tests use no smaller partitions, which is why all four quarters must be equal.
void ExpectQuarters(const ConcealmentState& state, int mb, const ErcObject& expected)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        const ErcObject& record = state.erc_object_list[4 * mb + quarter];
        EXPECT_EQ(record.regionMode, expected.regionMode) << mb << " " << quarter;
        EXPECT_EQ(record.mv, expected.mv) << mb << " " << quarter;
        EXPECT_EQ(record.ref, expected.ref) << mb << " " << quarter;
    }
}

TEST(H264ConcealmentRecords, MotionOfEachMacroblockKind)
{
    Decoding decoding;
    for (const Bytes& slice : decoding.PcmRows())
        decoding.Feed(slice);

    SliceWriter p(decoding.Sps(), decoding.Pps(), decoding.Header(SliceType::P, 0, 1, 4));
    // Macroblock 0 has no neighbours to predict from, so its vector equals the coded difference
    // (6, -2).
    p.Predicted(Inter{.mvdL0 = {6, -2}, .mvdL1 = {}}).Skip();
    for (int mb = 2; mb < kMbs; ++mb)
        p.Pcm(decoding.Source(), mb);
    ASSERT_EQ(decoding.Feed(p.Unit()), kOk);
    ExpectQuarters(decoding.State(), 0, Record(kRegionInter16x16, 6, -2));
    ExpectQuarters(decoding.State(), 1, Record(kRegionInterCopy, 0, 0)); // whatever P_Skip predicted
    // PCM macroblocks are recorded as intra 16x16 with a zero vector, so they add nothing to the
    // sum below.
    ExpectQuarters(decoding.State(), 2, Record(kRegionIntra16x16, 0, 0));
    EXPECT_EQ(decoding.State().erc_mvperMB, 4 * (6 + 2)); // each quarter's vector counts

    // Between the two in output order: list 0 holds the I picture, list 1 the P picture.
    SliceWriter b(decoding.Sps(), decoding.Pps(), decoding.Header(SliceType::B, 0, 2, 2, 0));
    b.Predicted(Inter{.l0 = true, .l1 = true, .mvdL0 = {4, 8}, .mvdL1 = {-6, 2}});
    b.Predicted(Inter{.l0 = false, .l1 = true, .mvdL0 = {}, .mvdL1 = {10, -4}}); // predicted from the left: (-6, 2)
    for (int mb = 2; mb < kMbs; ++mb)
        b.Pcm(decoding.Source(), mb);
    ASSERT_EQ(decoding.Feed(b.Unit()), kOk);
    // In a B picture even an undivided macroblock is recorded as split, and its vector is the mean
    // of four equal ones. With both lists in use list 0 is the one recorded: (16 + 2) / 4 = 4 and
    // (32 + 2) / 4 = 8, with no trace of list 1's (-6, 2).
    ExpectQuarters(decoding.State(), 0, Record(kRegionInterSplit, 4, 8));
    // The mean of four (4, -2) is (16 + 2) / 4 and (-8 + 2) / 4, both rounded towards zero.
    ExpectQuarters(decoding.State(), 1, Record(kRegionInterSplit, 4, -1));
    ExpectQuarters(decoding.State(), 5, Record(kRegionIntra16x16, 0, 0));
    // The sum takes absolute components over the four quarters: 48 for macroblock 0 and 20 for
    // macroblock 1. The 32 from the P picture is not in it, so the sum starts anew with each
    // picture.
    EXPECT_EQ(decoding.State().erc_mvperMB, 4 * (4 + 8) + 4 * (4 + 1));
}

} // namespace
} // namespace vorn::test
