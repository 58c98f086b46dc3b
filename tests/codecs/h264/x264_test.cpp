// Streams that x264 makes of camera footage, held to the frames that x264 itself reconstructed.
#include "codecs/h264/decoder.h"
#include "codecs/h264/decoder/decoder_object.h"
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

// One row of the table below. The name becomes part of a gtest name, so it has to be unique and
// made of letters, digits or underscores. The options go into the x264 command line as they stand.
// The other tests build this struct with an empty name, since Encode never reads it.
struct Encoding {
    const char* name;
    const char* options;
    int width;
    int height;
    int frames;
};

// x264's own reconstruction is the reference: the standard makes every conforming decoder reproduce it exactly.
struct Reference {
    Bytes stream;
    // The frames end to end as planar 4:2:0 without headers, so a comparison also settles their
    // order and number.
    Bytes yuv;
};

// Scales the first frames of the footage to the wanted size with ffmpeg, then has x264 code them
// and dump its own reconstruction beside the stream. Both results are read into memory before
// `scratch` goes out of scope, so the returned value depends on no file.
Reference Encode(const Encoding& encoding)
{
    const Scratch scratch;
    const std::string size = std::to_string(encoding.width) + "x" + std::to_string(encoding.height);
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=" + size, "-frames:v", encoding.frames,
             "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    // Raw YUV carries no header, so x264 must be told the size; it gets the same string that
    // ffmpeg scaled to.
    RunTool({"x264 --quiet --threads 1 --input-res", size, encoding.options, "--dump-yuv", scratch / "x264.yuv", "-o",
             scratch / "stream.264", scratch / "source.yuv"});
    return {ReadBytes(scratch / "stream.264"), ReadBytes(scratch / "x264.yuv")};
}

// Main profile rows without --no-cabac are coded with CABAC; baseline has only CAVLC. CroppedCavlc
// has a size that is no multiple of 16: 200x120 is coded as 208x128, 13 by 8 macroblocks, and the
// decoder has to crop it back for the bytes to match.
const Encoding kEncodings[] = {
    {"IntraQp1", "--profile baseline --keyint 1 --qp 1", 176, 144, 3},
    {"IntraQp26", "--profile baseline --keyint 1 --qp 26", 176, 144, 3},
    {"IntraQp51", "--profile baseline --keyint 1 --qp 51", 176, 144, 3},
    {"BaselineRefs", "--profile baseline --ref 5 --qp 30", 352, 288, 20},
    {"SpatialDirect", "--profile main --no-cabac --bframes 3 --b-pyramid normal --ref 4 --direct spatial", 320, 240,
     20},
    {"TemporalDirect", "--profile main --no-cabac --bframes 3 --b-pyramid none --ref 4 --direct temporal", 320, 240,
     20},
    {"Pyramid16Refs", "--profile main --no-cabac --bframes 3 --b-pyramid normal --ref 16 --keyint 12", 320, 240, 30},
    {"WeightedFades", "--profile main --no-cabac --bframes 2 --weightb --weightp 2", 320, 240, 20},
    {"OpenGop", "--profile main --no-cabac --bframes 3 --open-gop --keyint 8", 320, 240, 20},
    {"SlicesConstrainedIntra", "--profile main --no-cabac --bframes 2 --slices 7 --constrained-intra", 320, 240, 10},
    {"CroppedCavlc", "--profile main --no-cabac --bframes 2", 200, 120, 6},
    {"CabacIntra", "--profile main --keyint 1 --qp 20", 320, 240, 3},
    {"CabacSpatialDirect", "--profile main --bframes 3 --b-pyramid normal --ref 4 --direct spatial", 320, 240, 20},
    {"CabacTemporalDirect", "--profile main --bframes 3 --b-pyramid none --ref 4 --direct temporal", 320, 240, 20},
    {"CabacPyramid16Refs", "--profile main --bframes 3 --b-pyramid normal --ref 16 --keyint 12", 320, 240, 30},
    {"CabacWeightedFades", "--profile main --bframes 2 --weightb --weightp 2", 320, 240, 20},
    {"CabacSlicesConstrainedIntra", "--profile main --bframes 2 --slices 5 --constrained-intra", 320, 240, 10},
    {"CabacQp10", "--profile main --qp 10 --bframes 2 --partitions all", 320, 240, 8},
    {"CabacQp45", "--profile main --qp 45 --bframes 2 --partitions all", 320, 240, 8},
};

class H264X264 : public testing::TestWithParam<Encoding> {};

TEST_P(H264X264, EqualsTheEncodersReconstruction)
{
    const Encoding& encoding = GetParam();
    const Reference reference = Encode(encoding);
    const DecodedStream decoded = DecodeAnnexB(reference.stream);
    // In 4:2:0 two chroma planes of a quarter size follow the luma, which makes one and a half
    // bytes to a pixel: 176x144 gives 25344 * 3 / 2 = 38016. The cast comes first so that the
    // whole product is computed as size_t.
    const std::size_t frameBytes = static_cast<std::size_t>(encoding.width) * encoding.height * 3 / 2;
    // Checks the reference before the decoder: had the tools delivered fewer frames than asked,
    // the comparisons below would prove less than the row promises.
    ASSERT_EQ(reference.yuv.size(), frameBytes * encoding.frames);
    EXPECT_EQ(decoded.frames, encoding.frames);
    EXPECT_EQ(decoded.yuv.size(), reference.yuv.size());
    EXPECT_EQ(decoded.refusedUnits, 0);
    // The bytes are compared inside EXPECT_TRUE, so a failure prints no samples; the checks above
    // tell whether the count or the size was already wrong.
    EXPECT_TRUE(decoded.yuv == reference.yuv);
}

INSTANTIATE_TEST_SUITE_P(Streams, H264X264, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

// Streams that the decoder answers with a refusal: no frame, and no harm.
TEST(H264X264, RefusesHighProfileWithoutFrames)
{
    // --profile only sets an upper limit. x264's default settings use the 8x8 transform, and this
    // makes the stream High; the two rows cover both entropy coders.
    for (const char* options : {"--profile high", "--profile high --no-cabac"}) {
        const Reference reference = Encode({"", options, 176, 144, 4});
        const DecodedStream decoded = DecodeAnnexB(reference.stream);
        EXPECT_EQ(decoded.frames, 0) << options;
        // Zero frames alone would also fit a decoder that silently dropped the stream, so at least
        // one unit must be reported as refused.
        EXPECT_GT(decoded.refusedUnits, 0) << options;
    }
}

// A stream of one size followed by another of a different size: each frame keeps the size of its own sequence.
TEST(H264X264, DecodesJoinedStreamsOfDifferentSizes)
{
    const Reference first = Encode({"", "--profile main --bframes 2", 320, 240, 7});
    const Reference second = Encode({"", "--profile baseline", 176, 144, 5});
    // The second stream brings its own parameter sets, so the size changes in mid-stream. Frames
    // of the first that still wait for output at the seam must come before those of the second: 7
    // frames of 115200 bytes, then 5 of 38016.
    Bytes joined = first.stream;
    joined.insert(joined.end(), second.stream.begin(), second.stream.end());
    const DecodedStream decoded = DecodeAnnexB(joined);
    Bytes expected = first.yuv;
    expected.insert(expected.end(), second.yuv.begin(), second.yuv.end());
    EXPECT_EQ(decoded.frames, 12);
    EXPECT_TRUE(decoded.yuv == expected);
}

// A decoder stopped and started again decodes a stream as a new one does, also one of the same parameter sets.
TEST(H264X264, DecodesAgainAfterARestart)
{
    const Reference first = Encode({"", "--profile main --bframes 2", 320, 240, 7});
    const Reference second = Encode({"", "--profile main --bframes 3 --b-pyramid normal --no-cabac", 320, 240, 9});
    h264::DecoderPtr decoder(h264::V264_CreateDecoderObject());
    // One decoder object runs through the three rounds: the same stream twice, then one of equal
    // size with other coding options. State left over from a round would show as refused units or
    // different bytes in the next.
    for (const Reference* reference : {&first, &first, &second}) {
        ASSERT_EQ(h264::V264_StartDecoder(decoder.get()), h264::kOk);
        Bytes yuv;
        const DecodedStream decoded = DecodeAnnexB(decoder.get(), reference->stream,
                                                   [&](const DecodedFrame& frame) { frame.AppendCropped(yuv); });
        EXPECT_EQ(decoded.refusedUnits, 0);
        EXPECT_TRUE(yuv == reference->yuv);
    }
}

// Frames leave the buffer as soon as the stream's VUI allows: without B frames each one right after its last slice,
// with a B pyramid never more than max_num_reorder_frames behind; in order and all of them, the last at the end.
TEST(H264X264, ReleasesFramesAsSoonAsTheStreamAllows)
{
    // The expected max_num_reorder_frames follows from the B frames: 0 without them, 1 when they
    // are not used as references, 2 when a pyramid adds a second level.
    const struct {
        const char* options;
        int frames;
        std::uint32_t reorder; // what x264 writes
    } cases[] = {
        {"--profile main --bframes 0 --slices 3", 8, 0},
        {"--profile main --bframes 3 --b-pyramid normal --slices 2", 14, 2},
        {"--profile main --no-cabac --bframes 2 --b-pyramid none", 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Reference reference = Encode({"", c.options, 176, 144, c.frames});
        const std::vector<Bytes> units = SplitAnnexB(reference.stream);
        // The low five bits of the first byte are the NAL unit type: 1 is a slice of a non-IDR
        // picture, 5 of an IDR picture. So 0x65 gives 5, while a parameter set such as 0x67 gives
        // 7 and is no slice.
        const auto isSlice = [](const Bytes& unit) { return (unit[0] & 31) == 1 || (unit[0] & 31) == 5; };
        // A slice header opens with first_mb_in_slice in Exp-Golomb code, where 0 is the single
        // bit 1. The top bit of the second byte is therefore set just when the slice starts at
        // macroblock 0, which begins a new picture here.
        const auto startsPicture = [&](const Bytes& unit) { return isSlice(unit) && (unit[1] & 0x80) != 0; };
        h264::DecoderPtr decoder(h264::V264_CreateDecoderObject());
        h264::V264_StartDecoder(decoder.get());
        Bytes yuv;
        UnitDecoder unitDecoder(decoder.get(), [&](const DecodedFrame& frame) { frame.AppendCropped(yuv); });
        int decodedPictures = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            ASSERT_TRUE(unitDecoder.Decode(units[i]));
            const auto next = std::find_if(units.begin() + static_cast<std::ptrdiff_t>(i) + 1, units.end(), isSlice);
            // A picture is complete when the next slice starts another one or no slice follows.
            // With three slices to a picture, the first two are passed over and the third is
            // counted; parameter sets and SEI are passed over too.
            if (!isSlice(units[i]) || (next != units.end() && !startsPicture(*next)))
                continue;
            ++decodedPictures;
            // The pointer is tested before it is followed, and the flag before the reorder count,
            // which the stream carries only when the flag is set.
            ASSERT_TRUE(decoder->active_sps && decoder->active_sps->vui.bitstream_restriction_flag);
            EXPECT_EQ(decoder->active_sps->vui.max_num_reorder_frames, c.reorder);
            // With a reorder count of 2, at least 3 frames must be out after the fifth picture.
            // The cast keeps the subtraction signed: after the first picture it gives -1, where
            // unsigned arithmetic would wrap to a huge number.
            EXPECT_GE(unitDecoder.Decoded().frames, decodedPictures - static_cast<int>(c.reorder)) << decodedPictures;
        }
        // Frames held back for reordering come out only here, so the full count and the bytes are
        // compared after this call.
        unitDecoder.End();
        EXPECT_EQ(unitDecoder.Decoded().frames, c.frames);
        EXPECT_TRUE(yuv == reference.yuv);
    }
}

// A skipped picture of several slices is one frame, delivered without samples: its later slices find it stored.
TEST(H264X264, SkipsPicturesOfManySlicesAsOneFrameEach)
{
    constexpr int kFrames = 6;
    const Reference reference = Encode({"", "--profile main --bframes 2 --slices 3", 176, 144, kFrames});
    h264::DecoderPtr decoder(h264::V264_CreateDecoderObject());
    h264::V264_StartDecoder(decoder.get());
    // The flags are set before the first unit goes in, so no picture is decoded ahead of them.
    h264::V264_SetFrameFlags(decoder.get(), 1, 1);
    UnitDecoder unitDecoder(decoder.get(), [](const DecodedFrame&) {});
    for (const Bytes& unit : SplitAnnexB(reference.stream))
        EXPECT_TRUE(unitDecoder.Decode(unit));
    unitDecoder.End();
    // At three slices to a picture about 18 slice units went in; counting a frame for each slice
    // would give far more than 6.
    EXPECT_EQ(unitDecoder.Decoded().frames, kFrames);
}

} // namespace
} // namespace vorn::test
