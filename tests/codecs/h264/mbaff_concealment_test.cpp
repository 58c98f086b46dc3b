// Lost slices and pictures of x264's MBAFF streams. A loss is no unit's fault: every unit that arrives is taken, the
// damaged frame is delivered with what was lost copied from the latest reference frame, and the frame count keeps
// every picture that arrived. FFmpeg's decode of the intact stream is the measure.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
#include "tests/codecs/h264/header_rewriter.h"
#include "tests/codecs/h264/writer/syntax.h"
#include "tests/codecs/h264/x264_interlaced.h"
#include "tests/support/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vorn::test {
namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kWidthInPairs = kWidth / 16;
constexpr int kFrames = 16;
constexpr int kKeyint = 8; // IDR pictures at frames 0 and 8
// Slices of at most 75 pairs: they end within a row of pairs, so that a lost slice has neighbours on every side.
constexpr int kSliceMbs = 150;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3 / 2;
constexpr int kPairs = kWidthInPairs * kHeight / 32;
// Bounds against the intact decode, in dB, for what conceals the loss or predicts from it.
constexpr double kConcealedDb = 28;
constexpr double kDriftDb = 30;
constexpr double kFilteredAcrossDb = 40;

enum class Loss {
    Slice,
    Picture,
};

struct Case {
    const char* name;
    const char* options;
    int sliceType; // of the damaged picture: 0 P, 1 B
    Loss loss;
    int lostSlice;   // of the damaged picture, for a lost slice
    bool unfiltered; // every slice rewritten with the filter off, so that no edge carries the loss further
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The luma and chroma samples of the given macroblock pairs of one frame, a pair to a row, so that a region of any
// shape can be measured.
Image PairSamples(const Bytes& yuv, int frame, const std::vector<int>& pairs)
{
    constexpr int kPairSamples = 16 * 32 + 2 * 8 * 16;
    Image image(kPairSamples, static_cast<int>(pairs.size()), 1);
    const std::uint8_t* planes[] = {yuv.data() + frame * kFrameBytes,
                                    yuv.data() + frame * kFrameBytes + kWidth * kHeight,
                                    yuv.data() + frame * kFrameBytes + kWidth * kHeight * 5 / 4};
    for (std::size_t row = 0; row < pairs.size(); ++row) {
        const int x = pairs[row] % kWidthInPairs;
        const int y = pairs[row] / kWidthInPairs;
        int at = 0;
        for (int plane = 0; plane < 3; ++plane) {
            const int size = plane == 0 ? 16 : 8;
            const int stride = plane == 0 ? kWidth : kWidth / 2;
            for (int line = 0; line < 2 * size; ++line)
                for (int column = 0; column < size; ++column)
                    image.At(at++, static_cast<int>(row)) =
                        planes[plane][(2 * size * y + line) * stride + size * x + column];
        }
    }
    return image;
}

bool SameFrame(const Bytes& a, int frameA, const Bytes& b, int frameB)
{
    return std::equal(a.begin() + frameA * kFrameBytes, a.begin() + (frameA + 1) * kFrameBytes,
                      b.begin() + frameB * kFrameBytes);
}

std::string EncoderOptions(const char* options)
{
    return std::string(options) + " --slice-max-mbs " + std::to_string(kSliceMbs) + " --keyint " +
           std::to_string(kKeyint) + " --min-keyint " + std::to_string(kKeyint);
}

// A picture's place in output order within the first GOP: the rank of its picture order count.
int OutputIndex(const std::vector<std::vector<h264rw::SliceUnit>>& pictures, int picture)
{
    return static_cast<int>(std::count_if(pictures.begin(), pictures.begin() + kKeyint, [&](const auto& other) {
        return other[0].pocLsb < pictures[picture][0].pocLsb;
    }));
}

const h264rw::Rewrite kUnfiltered = {.explicitBipred = false, .deblocking = {{1, 0, 0}}};

// A slice cut short ends where its data end (refused, unless the data left happen to end a shorter slice): what it
// decoded stays, the rest is copied from the latest reference frame. Without the filter every line of every macroblock
// is then the one or the other. A cut within a field pair leaves the missing macroblock the lines of its own field, and
// keeps every line that the other decoded.
TEST(H264MbaffConcealment, CutSliceLeavesEveryLineDecodedOrCopied)
{
    const Bytes stream = h264rw::RewriteStream(
        EncodeInterlaced(EncoderOptions("--tff --bframes 3 --b-pyramid normal --ref 4 --no-cabac"), kWidth, kHeight,
                         kFrames),
        kUnfiltered);
    const Bytes intact = ExpectDecodedAsFfmpegDoes(stream, kFrames);
    const std::vector<Bytes> units = SplitAnnexB(stream);
    const auto pictures = h264rw::SlicesByPicture(units);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    std::vector<int> everyPair(kPairs);
    std::iota(everyPair.begin(), everyPair.end(), 0);
    // Decoding order I, P, B, ...: the P picture conceals from the I picture, the B picture from the P picture.
    for (const int damaged : {1, 2}) {
        const Image expected = PairSamples(intact, OutputIndex(pictures, damaged), everyPair);
        const Image copied = PairSamples(intact, OutputIndex(pictures, damaged - 1), everyPair);
        for (const std::size_t slice : {std::size_t{0}, pictures[damaged].size() - 1}) {
            for (int percent = 5; percent < 100; percent += 6) {
                std::vector<Bytes> cut = units;
                Bytes& unit = cut[pictures[damaged][slice].unit];
                unit.resize(unit.size() * percent / 100);
                const DecodedStream decoded = DecodeAnnexB(h264w::AnnexB(cut));
                ASSERT_EQ(decoded.frames, kFrames);
                const Image actual = PairSamples(decoded.yuv, OutputIndex(pictures, damaged), everyPair);
                // A pair's samples by line: 32 luma lines of 16, then 16 lines of 8 for each chroma plane.
                int strange = 0;
                for (int pair = 0; pair < kPairs; ++pair)
                    for (int at = 0, length = 16; at < actual.width; at += length) {
                        length = at < 16 * 32 ? 16 : 8;
                        const auto line = [&](const Image& image) {
                            return std::vector<std::uint16_t>(image.samples.begin() + pair * image.width + at,
                                                              image.samples.begin() + pair * image.width + at + length);
                        };
                        strange += line(actual) != line(expected) && line(actual) != line(copied);
                    }
                EXPECT_EQ(strange, 0) << "picture " << damaged << ", slice " << slice << " cut to " << percent << "%";
            }
        }
    }
}

class H264MbaffConcealment : public testing::TestWithParam<Case> {};

TEST_P(H264MbaffConcealment, HidesTheLossAndKeepsWhatArrived)
{
    const Case& c = GetParam();
    Bytes stream =
        EncodeInterlaced(std::string(c.options) + " --slice-max-mbs " + std::to_string(kSliceMbs) + " --keyint " +
                             std::to_string(kKeyint) + " --min-keyint " + std::to_string(kKeyint),
                         kWidth, kHeight, kFrames);
    if (c.unfiltered)
        stream = h264rw::RewriteStream(stream, {.explicitBipred = false, .deblocking = {{1, 0, 0}}});
    const Bytes intact = ExpectDecodedAsFfmpegDoes(stream, kFrames);
    std::vector<Bytes> units = SplitAnnexB(stream);
    const auto pictures = h264rw::SlicesByPicture(units);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));

    // The first GOP's pictures, in decoding order; the damaged one is the first reference picture of the asked type,
    // so that later pictures predict from it.
    const int gop = kKeyint;
    int damaged = -1;
    for (int i = 1; i < gop && damaged < 0; ++i)
        if (pictures[i][0].type == c.sliceType && pictures[i][0].nalRefIdc != 0)
            damaged = i;
    ASSERT_GE(damaged, 0);
    const std::vector<h264rw::SliceUnit>& slices = pictures[damaged];
    ASSERT_GE(slices.size(), 3u);
    ASSERT_LT(c.lostSlice, static_cast<int>(slices.size()));
    ASSERT_TRUE(slices[0].mbaff);
    const auto outputIndex = [&](int picture) { return OutputIndex(pictures, picture); };
    const int damagedOutput = outputIndex(damaged);

    if (c.loss == Loss::Slice)
        units[slices[c.lostSlice].unit].clear();
    else
        for (const h264rw::SliceUnit& slice : slices)
            units[slice.unit].clear();
    std::erase_if(units, [](const Bytes& unit) { return unit.empty(); });
    const DecodedStream decoded = DecodeAnnexB(h264w::AnnexB(units));
    const int lostFrames = c.loss == Loss::Picture ? 1 : 0;
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.frames, kFrames - lostFrames);
    ASSERT_EQ(decoded.yuv.size(), (kFrames - lostFrames) * kFrameBytes);
    const auto decodedIndex = [&](int output) { return output - (lostFrames && output > damagedOutput ? 1 : 0); };

    // The pictures decoded before the damaged one, and all from the next IDR on, are exact.
    for (int i = 0; i < damaged; ++i) {
        const int output = outputIndex(i);
        EXPECT_TRUE(SameFrame(intact, output, decoded.yuv, decodedIndex(output))) << "frame " << output;
    }
    for (int output = gop; output < kFrames; ++output)
        EXPECT_TRUE(SameFrame(intact, output, decoded.yuv, decodedIndex(output))) << "frame " << output;

    // What predicts from the lost data stays close to the intact pictures.
    std::vector<int> everyPair(kPairs);
    std::iota(everyPair.begin(), everyPair.end(), 0);
    for (int output = 0; output < gop; ++output) {
        if (lostFrames && output == damagedOutput)
            continue;
        EXPECT_GE(
            Psnr(PairSamples(intact, output, everyPair), PairSamples(decoded.yuv, decodedIndex(output), everyPair)),
            kDriftDb)
            << "frame " << output;
    }
    if (c.loss == Loss::Picture)
        return;

    // In the damaged frame the lost pairs are hidden plausibly, and the slices that arrived are exact where no
    // filtering crosses into them from the lost pairs: the slice before them but where the lost pairs' own edges,
    // right and below it, reach into it; all of both slices when the stream is not filtered.
    std::vector<int> lost, before, after;
    const int firstLost = slices[c.lostSlice].firstMb;
    const int endLost = c.lostSlice + 1 < static_cast<int>(slices.size()) ? slices[c.lostSlice + 1].firstMb : kPairs;
    const auto isLost = [&](int pair) { return pair >= firstLost && pair < endLost; };
    for (int pair = 0; pair < kPairs; ++pair) {
        if (isLost(pair))
            lost.push_back(pair);
        else if (pair >= endLost)
            after.push_back(pair);
        else if (c.unfiltered || (!isLost(pair + 1) && !isLost(pair + kWidthInPairs)))
            before.push_back(pair);
    }
    const auto psnr = [&](const std::vector<int>& pairs) {
        return Psnr(PairSamples(intact, damagedOutput, pairs), PairSamples(decoded.yuv, damagedOutput, pairs));
    };
    EXPECT_GE(psnr(lost), kConcealedDb);
    EXPECT_EQ(psnr(before), kExact);
    EXPECT_GE(psnr(after), c.unfiltered ? kExact : kFilteredAcrossDb);
}

const Case kCases[] = {
    {"LostSliceOfPCavlcTff", "--tff --bframes 3 --b-pyramid normal --ref 4 --no-cabac", 0, Loss::Slice, 1, false},
    {"LostSliceOfPCabacBff", "--bff --bframes 3 --b-pyramid normal --ref 4", 0, Loss::Slice, 1, false},
    {"LostSliceOfBCavlcBff", "--bff --bframes 3 --b-pyramid normal --ref 4 --no-cabac --direct temporal", 1,
     Loss::Slice, 1, false},
    {"LostSliceOfBCabacTff", "--tff --bframes 3 --b-pyramid normal --ref 4 --direct spatial", 1, Loss::Slice, 1, false},
    {"LostFirstSliceOfPCabacTff", "--tff --bframes 3 --b-pyramid normal --ref 4", 0, Loss::Slice, 0, false},
    {"LostLastSliceOfBCavlcTff", "--tff --bframes 3 --b-pyramid normal --ref 4 --no-cabac", 1, Loss::Slice, 2, false},
    {"LostSliceOfPUnfilteredCabacTff", "--tff --bframes 3 --b-pyramid normal --ref 4", 0, Loss::Slice, 1, true},
    {"LostSliceOfBUnfilteredCavlcBff", "--bff --bframes 3 --b-pyramid normal --ref 4 --no-cabac", 1, Loss::Slice, 1,
     true},
    {"LostPictureCavlcTff", "--tff --bframes 3 --b-pyramid normal --ref 4 --no-cabac", 0, Loss::Picture, 0, false},
    {"LostPictureCabacBff", "--bff --bframes 3 --b-pyramid normal --ref 4", 0, Loss::Picture, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Streams, H264MbaffConcealment, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test
