// Written streams of field pictures, judged by FFmpeg: pairs of fields, frames among them, I, P and B fields,
// marking by field and a field without its pair.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn::test {
namespace {

using namespace h264w;

enum class Structure {
    Frame,
    Top,
    Bottom
};

PictureSpec Coded(SliceType type, Structure structure, int frameNum, int poc, int active, int nalRefIdc = 3)
{
    PictureSpec picture;
    SliceHeader& header = picture.header;
    header.type = type;
    header.field = structure != Structure::Frame;
    header.bottom = structure == Structure::Bottom;
    header.frameNum = frameNum;
    header.pocLsb = poc;
    header.deltaPocBottom = 1;
    header.nalRefIdc = nalRefIdc;
    header.activeL0 = type == SliceType::I ? 0 : active;
    header.activeL1 = type == SliceType::B ? active : 0;
    picture.slices = 2;
    return picture;
}

Mmco Unmark(int differenceOfPicNumsMinus1)
{
    return {.op = 1, .differenceOfPicNumsMinus1 = differenceOfPicNumsMinus1};
}

Mmco ToLongTerm(int differenceOfPicNumsMinus1, int index)
{
    return {.op = 3, .differenceOfPicNumsMinus1 = differenceOfPicNumsMinus1, .longTermFrameIdx = index};
}

// Decoding order, with the reference frames held after each step (L: long-term, t: top field only). Field picture
// numbers count 2 * FrameNumWrap, plus 1 for the current parity (8.2.4.1). With CABAC the writer has no B slices:
// the pair that is not a reference is coded as P fields.
StreamSpec FieldPictures(bool cabac = false)
{
    StreamSpec spec;
    spec.sps.profile = 77;
    spec.sps.widthMbs = 6;
    spec.sps.heightMapUnits = 3;
    spec.sps.frameMbsOnly = false;
    spec.sps.maxRefFrames = 3;
    spec.sps.maxReorderFrames = 2;
    spec.sps.maxDecFrameBuffering = 5;
    Pps& pps = spec.pps.emplace_back();
    pps.bottomFieldPicOrderInFramePresent = true;
    pps.cabac = cabac;
    const SliceType b = cabac ? SliceType::P : SliceType::B;
    std::vector<PictureSpec>& p = spec.pictures;
    p.push_back(Coded(SliceType::I, Structure::Top, 0, 0, 0)); // an IDR top field and a P bottom field: 0
    p.back().header.idr = true;
    p.push_back(Coded(SliceType::P, Structure::Bottom, 0, 1, 1));
    p.push_back(Coded(SliceType::P, Structure::Frame, 1, 8, 1));   // a frame from the pair: 0 1
    p.push_back(Coded(SliceType::P, Structure::Top, 2, 16, 3));    // 0 1 2t
    p.push_back(Coded(SliceType::P, Structure::Bottom, 2, 17, 4)); // 0 1 2
    p.push_back(Coded(b, Structure::Top, 3, 12, 6, 0));            // a pair that is not a reference
    p.push_back(Coded(b, Structure::Bottom, 3, 13, 6, 0));
    p.back().header.directSpatial = false;
    // Both fields of frame 0 unmarked by the top field of frame 3, frame 1 made long-term field by field: 1L 2 3
    p.push_back(Coded(SliceType::P, Structure::Top, 3, 24, 4));
    p.back().header.mmcos = {Unmark(6), Unmark(5)};
    p.push_back(Coded(SliceType::P, Structure::Bottom, 3, 25, 5));
    p.back().header.mmcos = {{.op = 4, .maxLongTermFrameIdxPlus1 = 1}, ToLongTerm(4, 0), ToLongTerm(3, 0)};
    p.push_back(Coded(SliceType::P, Structure::Frame, 4, 32, 3)); // 1L 3 4
    p.push_back(Coded(SliceType::I, Structure::Top, 5, 40, 0));   // the last, unpaired: 1L 4 5t
    return spec;
}

constexpr std::size_t kUnpaired = 10;
constexpr int kFrames = 7;

// The lines of one field of a planar frame sequence, for every plane.
Bytes FieldLines(const Bytes& frames, const Sps& sps, int frame, bool bottom)
{
    const std::size_t frameBytes = static_cast<std::size_t>(sps.Width()) * sps.Height() * 3 / 2;
    Bytes lines;
    std::size_t offset = frameBytes * static_cast<std::size_t>(frame);
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? sps.Width() / 2 : sps.Width();
        const int height = plane ? sps.Height() / 2 : sps.Height();
        for (int y = bottom ? 1 : 0; y < height; y += 2) {
            const auto row = frames.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(y) * width);
            lines.insert(lines.end(), row, row + width);
        }
        offset += static_cast<std::size_t>(width) * height;
    }
    return lines;
}

// FFmpeg leaves out the unpaired field at the end: it judges the frames before it, and the field's own lines are
// known by construction.
TEST(H264FieldPictures, FfmpegShowsTheWrittenFieldsInTheirFrames)
{
    const StreamSpec spec = FieldPictures();
    const Judged judged = DecodeWithFfmpeg(AnnexB(WriteStream(spec)));
    EXPECT_EQ(judged.complaints, "");
    const std::size_t frameBytes = static_cast<std::size_t>(spec.sps.Width()) * spec.sps.Height() * 3 / 2;
    ASSERT_EQ(judged.yuv.size(), frameBytes * (kFrames - 1));
    // The IDR field holds nothing but I_PCM macroblocks, so its lines are the written samples.
    EXPECT_TRUE(FieldLines(judged.yuv, spec.sps, 0, false) == SourceOf(spec, 0).yuv);
}

class H264FieldPictureStreams : public testing::TestWithParam<bool> {};

TEST_P(H264FieldPictureStreams, DecodeAsFfmpegDoes)
{
    const StreamSpec spec = FieldPictures(GetParam());
    const Bytes stream = AnnexB(WriteStream(spec));
    const Judged judged = DecodeWithFfmpeg(stream);
    EXPECT_EQ(judged.complaints, "");
    const std::size_t frameBytes = static_cast<std::size_t>(spec.sps.Width()) * spec.sps.Height() * 3 / 2;
    ASSERT_EQ(judged.yuv.size(), frameBytes * (kFrames - 1));

    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    ASSERT_EQ(decoded.frames, kFrames);
    const std::size_t judgedBytes = judged.yuv.size();
    EXPECT_TRUE(std::equal(judged.yuv.begin(), judged.yuv.end(), decoded.yuv.begin()));
    // The unpaired field is delivered in a frame of its own; its other lines are not the stream's to define.
    const Bytes last(decoded.yuv.begin() + static_cast<std::ptrdiff_t>(judgedBytes), decoded.yuv.end());
    EXPECT_TRUE(FieldLines(last, spec.sps, 0, false) == SourceOf(spec, kUnpaired).yuv);
}

INSTANTIATE_TEST_SUITE_P(EntropyCoders, H264FieldPictureStreams, testing::Bool(),
                         [](const auto& info) { return info.param ? "Cabac" : "Cavlc"; });

} // namespace
} // namespace vorn::test
