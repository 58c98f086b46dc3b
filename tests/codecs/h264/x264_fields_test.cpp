// Field pictures with residuals, judged by FFmpeg. No encoder at hand codes field pictures, so x264 codes the
// fields of the footage as pictures of half height, CAVLC and without B pictures, and their headers are then written
// anew as the fields of pairs: the sequence codes fields, every two pictures share a frame_num. The slice data
// stand unchanged (CAVLC codes nothing by the picture's structure); the pictures they now describe differ from
// x264's, but a conforming decoder makes the same ones of them as FFmpeg.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/bit_writer.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/syntax.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

// Reads the payload of a unit without its emulation prevention bytes.
class BitReader {
public:
    explicit BitReader(const Bytes& unit)
    {
        int zeros = 0;
        for (std::size_t i = 1; i < unit.size(); ++i) {
            if (zeros == 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            m_bytes.push_back(unit[i]);
            zeros = unit[i] == 0 ? zeros + 1 : 0;
        }
        // The stop bit ends the payload.
        m_end = 8 * m_bytes.size();
        while (m_end > 0 && !Bit(m_end - 1))
            --m_end;
        --m_end;
    }

    std::uint32_t U(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | Bit(m_position++);
        return value;
    }
    std::uint32_t Ue()
    {
        int zeros = 0;
        while (U(1) == 0)
            ++zeros;
        return (1u << zeros) - 1 + U(zeros);
    }
    std::int32_t Se()
    {
        const std::uint32_t code = Ue();
        return code & 1 ? static_cast<std::int32_t>((code + 1) / 2) : -static_cast<std::int32_t>(code / 2);
    }
    // Everything before the stop bit.
    void CopyRest(BitWriter& out)
    {
        while (m_position < m_end)
            out.U(1, U(1));
    }

private:
    bool Bit(std::size_t position) const { return (m_bytes[position / 8] >> (7 - position % 8)) & 1; }

    Bytes m_bytes;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
};

struct Sequence {
    int log2MaxFrameNum = 4;
    int pocType = 0;
    int log2MaxPocLsb = 4;
};

Bytes FieldSequence(const Bytes& unit, Sequence& sequence)
{
    BitReader in(unit);
    BitWriter out;
    const std::uint32_t profile = in.U(8);
    EXPECT_LT(profile, 100u) << "parameter sets of High profiles are not rewritten";
    out.U(8, profile).U(8, in.U(8)).U(8, in.U(8)).Ue(in.Ue());
    sequence.log2MaxFrameNum = static_cast<int>(in.Ue()) + 4;
    out.Ue(sequence.log2MaxFrameNum - 4);
    sequence.pocType = static_cast<int>(in.Ue());
    out.Ue(sequence.pocType);
    EXPECT_NE(sequence.pocType, 1);
    if (sequence.pocType == 0) {
        sequence.log2MaxPocLsb = static_cast<int>(in.Ue()) + 4;
        out.Ue(sequence.log2MaxPocLsb - 4);
    }
    out.Ue(in.Ue()).Flag(in.U(1)).Ue(in.Ue()).Ue(in.Ue()); // references, gaps, width, height in map units
    EXPECT_EQ(in.U(1), 1u);                                // frame_mbs_only_flag
    out.Flag(false).Flag(false);                           // fields, and frames without macroblock pairs
    in.U(1);
    out.Flag(true); // direct_8x8_inference_flag, which sequences of fields must set
    EXPECT_EQ(in.U(1), 0u) << "cropped sizes are not rewritten";
    out.Flag(false).Flag(false); // no cropping, no VUI
    return out.Unit(unit[0] & 31, unit[0] >> 5);
}

// The slice header of picture `index` as a field of frame `frameNum`; the slice data follow unchanged.
Bytes FieldSlice(const Bytes& unit, const Sequence& sequence, int index, int frameNum)
{
    BitReader in(unit);
    BitWriter out;
    const int type = unit[0] & 31;
    const int refIdc = unit[0] >> 5;
    out.Ue(in.Ue()); // first_mb_in_slice
    const int sliceType = static_cast<int>(in.Ue());
    out.Ue(sliceType).Ue(in.Ue());
    in.U(sequence.log2MaxFrameNum);
    out.U(sequence.log2MaxFrameNum, static_cast<std::uint32_t>(frameNum) % (1u << sequence.log2MaxFrameNum));
    out.Flag(true).Flag(index % 2 == 1); // field_pic_flag, bottom_field_flag
    if (type == 5)
        out.Ue(in.Ue());
    if (sequence.pocType == 0)
        out.U(sequence.log2MaxPocLsb, in.U(sequence.log2MaxPocLsb));
    const bool predicted = sliceType % 5 == 0;
    EXPECT_TRUE(predicted || sliceType % 5 == 2) << "only I and P slices are rewritten";
    if (predicted) {
        const bool override = in.U(1);
        out.Flag(override);
        if (override)
            out.Ue(in.Ue());
        const bool reordering = in.U(1);
        out.Flag(reordering);
        for (std::uint32_t idc = 0; reordering && idc != 3;) {
            idc = in.Ue();
            out.Ue(idc);
            if (idc != 3)
                out.Ue(in.Ue());
        }
    }
    if (refIdc != 0) {
        if (type == 5)
            out.Flag(in.U(1)).Flag(in.U(1));
        else
            EXPECT_EQ(in.U(1), 0u) << "memory management is not rewritten";
        if (type != 5)
            out.Flag(false);
    }
    out.Se(in.Se()); // slice_qp_delta
    const std::uint32_t disable = in.Ue();
    out.Ue(disable);
    if (disable != 1)
        out.Se(in.Se()).Se(in.Se());
    in.CopyRest(out);
    return out.Unit(type, refIdc);
}

Bytes AsFieldPictures(const Bytes& stream)
{
    std::vector<Bytes> units;
    Sequence sequence;
    int picture = -1;
    for (const Bytes& unit : SplitAnnexB(stream)) {
        const int type = unit[0] & 31;
        if (type == 7) {
            units.push_back(FieldSequence(unit, sequence));
        } else if (type == 8) {
            units.push_back(unit);
        } else if (type == 1 || type == 5) {
            BitReader first(unit);
            if (first.Ue() == 0)
                ++picture;
            // Without B pictures every picture is a reference: frame_num counts the pairs.
            units.push_back(FieldSlice(unit, sequence, picture, picture / 2));
        }
    }
    return h264w::AnnexB(units);
}

struct FieldEncoding {
    const char* name;
    const char* options;
};

class H264X264Fields : public testing::TestWithParam<FieldEncoding> {};

TEST_P(H264X264Fields, DecodeAsFfmpegDoes)
{
    const Scratch scratch;
    const char* size = "176x80"; // a field of 176x160
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=" + std::string(size), "-frames:v 24",
             "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    RunTool({"x264 --quiet --threads 1 --input-res", size, "--profile main --no-cabac --bframes 0 --weightp 0",
             "--keyint 1000 --no-scenecut", GetParam().options, "-o", scratch / "stream.264", scratch / "source.yuv"});
    const Bytes stream = AsFieldPictures(ReadBytes(scratch / "stream.264"));
    const h264w::Judged judged = h264w::DecodeWithFfmpeg(stream);
    ASSERT_EQ(judged.complaints, "");
    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, 12);
    EXPECT_TRUE(decoded.yuv == judged.yuv);
}

const FieldEncoding kFieldEncodings[] = {
    {"References", "--ref 3 --qp 26"},
    {"Slices", "--ref 2 --slices 3 --deblock -2:1 --qp 30"},
    {"ConstrainedIntra", "--ref 2 --constrained-intra --qp 20"},
    {"CoarseQuant", "--ref 1 --qp 44"},
};

INSTANTIATE_TEST_SUITE_P(Streams, H264X264Fields, testing::ValuesIn(kFieldEncodings),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vorn::test
