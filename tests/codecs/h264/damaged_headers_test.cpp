// Streams damaged in a header: a later slice's header, a reference picture's unit sent twice, a picture parameter set
// with values out of range. Each keeps the stream's pictures, held to x264's reconstruction and to what FFmpeg makes
// of the same bytes.
#include "codecs/h264/output.h"
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
#include "tests/codecs/h264/sliced_streams.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"
#include "tests/codecs/h264/writer/syntax.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn::test {
namespace {

int FfmpegFrames(const Bytes& stream, std::size_t frameBytes)
{
    return static_cast<int>(h264w::DecodeWithFfmpeg(stream).yuv.size() / frameBytes);
}

Bytes Damaged(const std::string& name)
{
    return ReadBytes(Path(VORN_H264_DAMAGED) / name);
}

// 352x288 Baseline, four slices a picture, 41 pictures: the third slice of picture 16, macroblocks 198 to 307, reads
// frame_num 8 where its picture has 0. It is refused, its macroblocks hidden; the picture keeps its other slices, and
// no frame is made up for the false frame_num. FFmpeg gives the same frames but in that slice.
TEST(H264DamagedInputs, ALaterSliceWithAFalseFrameNumLosesOnlyItsMacroblocks)
{
    constexpr int kWidth = 352;
    constexpr int kWidthMbs = kWidth / 16;
    constexpr std::size_t kFrameBytes = kWidth * 288 * 3 / 2;
    constexpr int kPicture = 16;
    constexpr int kSliceStart = 198;
    constexpr int kSliceEnd = 308;
    const Bytes stream = Damaged("h264-slice-header-frame-num.264");
    const DecodedStream decoded = DecodeAnnexB(stream);
    const Bytes ffmpeg = h264w::DecodeWithFfmpeg(stream).yuv;
    EXPECT_EQ(decoded.frames, 41);
    EXPECT_EQ(decoded.refusedUnits, 1);
    ASSERT_EQ(decoded.yuv.size(), ffmpeg.size());
    const std::size_t before = kPicture * kFrameBytes;
    EXPECT_TRUE(std::equal(ffmpeg.begin(), ffmpeg.begin() + before, decoded.yuv.begin()));
    for (int mb = 0; mb < kWidthMbs * 18; ++mb) {
        if (mb >= kSliceStart && mb < kSliceEnd)
            continue;
        for (int row = 0; row < 16; ++row) {
            const std::size_t at = before + static_cast<std::size_t>(((mb / kWidthMbs) * 16 + row) * kWidth) +
                                   static_cast<std::size_t>(mb % kWidthMbs) * 16;
            ASSERT_TRUE(std::equal(ffmpeg.begin() + at, ffmpeg.begin() + at + 16, decoded.yuv.begin() + at))
                << "macroblock " << mb;
        }
    }
}

// 352x288 Main with a B pyramid, 41 pictures, three of whose reference units come twice in a row. Each repeat is
// refused and changes nothing: the frames are those of the stream without its repeats, as FFmpeg decodes that.
TEST(H264DamagedInputs, AReferenceSentTwiceIsRefusedAndChangesNothing)
{
    const std::vector<Bytes> units = SplitAnnexB(Damaged("h264-reference-twice.264"));
    std::vector<Bytes> once;
    for (const Bytes& unit : units)
        if (once.empty() || unit != once.back())
            once.push_back(unit);
    const auto repeats = static_cast<int>(units.size() - once.size());
    ASSERT_EQ(repeats, 3);
    const DecodedStream decoded = DecodeAnnexB(h264w::AnnexB(units));
    EXPECT_EQ(decoded.refusedUnits, repeats);
    EXPECT_EQ(decoded.frames, 41);
    EXPECT_TRUE(decoded.yuv == ExpectDecodedAsFfmpegDoes(h264w::AnnexB(once), 41));
}

// 640x360 Main with B pictures, several slices a picture, 60 pictures; the first bit of num_ref_idx_l0_default_
// active_minus1 in the only picture parameter set flipped, so that the fields after it are read out of step:
// weighted_bipred_idc as 3, which the standard reserves, and the initial QP as 26 where it was 14. The set is kept
// and every picture comes out, damaged, as FFmpeg gives them; the B slices predict with default weights, as they do
// when the bits of weighted_bipred_idc say 0.
TEST(H264DamagedInputs, AParameterSetOutOfRangeIsStoredAndItsPicturesDecoded)
{
    constexpr std::size_t kFrameBytes = 640 * 360 * 3 / 2;
    const Bytes stream = Damaged("h264-pps-bit.264");
    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.frames, 60);
    EXPECT_EQ(decoded.frames, FfmpegFrames(stream, kFrameBytes));

    std::vector<Bytes> units = SplitAnnexB(stream);
    const auto pps = std::ranges::find_if(units, [](const Bytes& unit) { return (unit[0] & 31) == 8; });
    ASSERT_NE(pps, units.end());
    ASSERT_EQ((*pps)[2] >> 6, 3); // weighted_bipred_idc, after six one-bit codes and weighted_pred_flag
    (*pps)[2] &= 0x3F;
    EXPECT_TRUE(DecodeAnnexB(h264w::AnnexB(units)).yuv == decoded.yuv);
}

constexpr int kQcifFrames = 16;

struct Encoding {
    const char* name;
    const char* options;
    bool outputInDecodingOrder;
};

class H264LaterSliceHeaders : public testing::TestWithParam<Encoding> {};

// One bit flipped in the third slice of a picture, at each of the eight bits from its frame_num on: frame_num, and
// in Main pic_order_cnt_lsb. The stream keeps its count of frames, as FFmpeg does; in decoding order, every frame
// before the damaged one is x264's.
TEST_P(H264LaterSliceHeaders, WithABitFlippedKeepTheStreamsFrames)
{
    const SlicedStream s = EncodeQcif(kQcifFrames, GetParam().options);
    ASSERT_EQ(s.pictures.size(), static_cast<std::size_t>(kQcifFrames));
    for (const std::size_t picture : {3U, 8U, 13U}) {
        ASSERT_GE(s.pictures[picture].size(), 3U);
        const std::size_t slice = s.pictures[picture][2];
        const std::size_t frameNum = ReadSliceHeaderStart(s.units[slice]).frameNumBit;
        for (std::size_t bit = frameNum; bit < frameNum + 8; ++bit) {
            std::vector<Bytes> units = s.units;
            units[slice][bit / 8] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
            const Bytes stream = h264w::AnnexB(units);
            const DecodedStream decoded = DecodeAnnexB(stream);
            EXPECT_EQ(decoded.frames, kQcifFrames) << "picture " << picture << ", bit " << bit - frameNum;
            EXPECT_EQ(FfmpegFrames(stream, kQcifFrameBytes), kQcifFrames)
                << "picture " << picture << ", bit " << bit - frameNum;
            if (GetParam().outputInDecodingOrder) {
                const std::size_t before = picture * kQcifFrameBytes;
                ASSERT_GE(decoded.yuv.size(), before);
                EXPECT_TRUE(
                    std::equal(s.reconstruction.begin(), s.reconstruction.begin() + before, decoded.yuv.begin()))
                    << "picture " << picture << ", bit " << bit - frameNum;
            }
        }
    }
}

const Encoding kSlicedEncodings[] = {
    {"Baseline", "--profile baseline --slices 4", true},
    {"MainPyramid", "--profile main --bframes 3 --b-pyramid normal --slices 4", false},
    {"MainPyramidCavlc", "--profile main --no-cabac --bframes 3 --b-pyramid normal --slices 3", false},
};

INSTANTIATE_TEST_SUITE_P(Encodings, H264LaterSliceHeaders, testing::ValuesIn(kSlicedEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference picture's unit sent again right after it, a P picture and a B picture of the pyramid: the repeat is
// refused, once, and every frame is x264's.
TEST(H264ReferenceSentTwice, IsRefusedOnceAndLeavesEveryFrameAsEncoded)
{
    const SlicedStream s = EncodeQcif(kQcifFrames, "--profile main --bframes 3 --b-pyramid normal");
    for (const int sliceType : {0, 1}) {
        const auto repeated = std::ranges::find_if(s.units, [&](const Bytes& unit) {
            return IsSlice(unit) && (unit[0] >> 5) != 0 && ReadSliceHeaderStart(unit).sliceType == sliceType;
        });
        ASSERT_NE(repeated, s.units.end());
        std::vector<Bytes> units = s.units;
        units.insert(units.begin() + (repeated - s.units.begin()), *repeated);
        const DecodedStream decoded = DecodeAnnexB(h264w::AnnexB(units));
        EXPECT_EQ(decoded.refusedUnits, 1) << "slice type " << sliceType;
        EXPECT_EQ(decoded.frames, kQcifFrames) << "slice type " << sliceType;
        EXPECT_TRUE(decoded.yuv == s.reconstruction) << "slice type " << sliceType;
    }
}

using namespace h264w;

Sps Small()
{
    Sps sps;
    sps.widthMbs = 4;
    sps.heightMapUnits = 3;
    return sps;
}

Bytes IdrUnit(const Sps& sps, const Pps& pps, const Picture& source)
{
    SliceHeader header;
    header.idr = true;
    SliceWriter slice(sps, pps, header);
    for (int mb = 0; mb < sps.widthMbs * sps.FrameHeightMbs(); ++mb)
        slice.Pcm(source, mb);
    return slice.Unit();
}

// A P picture of skipped macroblocks from `firstMb` on: a copy of the picture before it.
Bytes SkippedUnit(const Sps& sps, const Pps& pps, int frameNum, int firstMb = 0)
{
    SliceHeader header = UnfilteredSlice(SliceType::P, frameNum, 2 * frameNum, 3);
    header.firstMb = firstMb;
    SliceWriter slice(sps, pps, header);
    for (int mb = firstMb; mb < sps.widthMbs * sps.FrameHeightMbs(); ++mb)
        slice.Skip();
    return slice.Unit();
}

// A set is kept whatever its values; a slice is refused only for a value that it takes. The initial QS, a list 1
// count of 40 and weighted_bipred_idc 3 are taken by no slice of I and P pictures; a chroma QP offset of 13 by every
// slice.
TEST(H264PictureParameterSets, AreKeptWhateverTheirValuesAndRefuseOnlyTheSlicesThatTakeOne)
{
    const Sps sps = Small();
    Pps unused;
    unused.initQs = 26 + 30;
    unused.refIdxL1Active = 40;
    unused.weightedBipredIdc = 3;
    Pps offset;
    offset.id = 1;
    offset.chromaQpOffset = 13;
    const Picture source = Picture::Pattern(sps.Width(), sps.Height(), 3);
    const DecodedStream decoded =
        DecodeAnnexB(AnnexB({WriteSps(sps), WritePps(unused), WritePps(offset), IdrUnit(sps, unused, source),
                             SkippedUnit(sps, offset, 1), SkippedUnit(sps, unused, 1)}));
    EXPECT_EQ(decoded.refusedUnits, 1);
    ASSERT_EQ(decoded.frames, 2);
    Bytes twice = source.yuv;
    twice.insert(twice.end(), source.yuv.begin(), source.yuv.end());
    EXPECT_TRUE(decoded.yuv == twice);
}

// The coding type that the output descriptor tells is that of the picture's last slice: an I slice and then a P one
// make a P picture.
TEST(H264CodingType, IsThatOfThePicturesLastSlice)
{
    const Sps sps = Small();
    const Pps pps;
    const Picture source = Picture::Pattern(sps.Width(), sps.Height(), 3);
    SliceHeader intra = UnfilteredSlice(SliceType::I, 1, 2, 3);
    SliceWriter firstRow(sps, pps, intra);
    for (int mb = 0; mb < sps.widthMbs; ++mb)
        firstRow.Pcm(source, mb);
    const DecodedStream decoded = DecodeAnnexB(AnnexB({WriteSps(sps), WritePps(pps), IdrUnit(sps, pps, source),
                                                       firstRow.Unit(), SkippedUnit(sps, pps, 1, sps.widthMbs)}));
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.codingTypes, (std::vector<std::uint32_t>{h264::kCodingTypeI, h264::kCodingTypeP}));
}

} // namespace
} // namespace vorn::test
