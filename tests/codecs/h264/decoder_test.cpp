// The stream layer of the decoder: parameter sets, entry points, picture order and the buffer's output order.
#include "codecs/h264/decoder.h"
#include "codecs/h264/decoder/decoder_object.h"
#include "tests/codecs/h264/units.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264;

TEST(H264Decoder, FindsStartCodesAsTheCallersExpect)
{
    const Bytes buffer{0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 0, 0, 1};
    EXPECT_EQ(FindNextStartCode(buffer.data(), static_cast<int>(buffer.size())), buffer.data() + 3);
    // One too near the end is not found: at least two bytes must follow it.
    EXPECT_EQ(FindNextStartCode(buffer.data() + 6, 7), buffer.data() + 9);
    EXPECT_EQ(FindNextStartCode(buffer.data() + 9, 4), nullptr);
    EXPECT_EQ(FindTrailingStartCodePrefix(buffer.data(), static_cast<int>(buffer.size())),
              buffer.data() + buffer.size() - 3);
    const Bytes zeros{5, 0};
    EXPECT_EQ(FindTrailingStartCodePrefix(zeros.data(), 2), zeros.data() + 1);
    EXPECT_EQ(FindTrailingStartCodePrefix(zeros.data(), 1), nullptr);
}

Bytes WrittenPps(int id, int spsId, int groups = 1, int mapType = 0)
{
    BitWriter w;
    w.Ue(id).Ue(spsId).Flag(false).Flag(false).Ue(groups - 1);
    if (groups > 1) {
        w.Ue(mapType);
        for (int unit = 0; unit < 4; ++unit) // type 6 over four map units
            w.Ue(3).U(2, unit % groups);
    }
    w.Ue(0).Ue(0).Flag(false).U(2, 0).Se(0).Se(0).Se(0).Flag(true).Flag(false).Flag(false);
    return w.Unit(NALU_TYPE_PPS);
}

TEST(H264Decoder, ReadsPictureParameterSetsUpToId255)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    EXPECT_EQ(V264_GetStatusFlags(decoder.get()), 0u);
    EXPECT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(WrittenPps(255, 31))), kOk);
    EXPECT_TRUE(decoder->pps_table[255].Valid);
    EXPECT_EQ(decoder->pps_table[255].seq_parameter_set_id, 31u);
    EXPECT_TRUE(decoder->pps_table[255].deblocking_filter_control_present_flag);
    EXPECT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(WrittenPps(0, 0))), kOk);
    EXPECT_EQ(V264_GetStatusFlags(decoder.get()) & 2u, 2u);

    BitWriter beyond;
    beyond.Ue(256).Ue(0);
    EXPECT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(beyond.Unit(NALU_TYPE_PPS))), kRefused);
}

TEST(H264Decoder, RefusesPartitionsAndIgnoresOtherUnits)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    const struct {
        int type;
        int result;
    } cases[] = {{NALU_TYPE_DPA, kRefused}, {NALU_TYPE_DPB, kRefused}, {NALU_TYPE_DPC, kRefused},
                 {NALU_TYPE_SEI, kOk},      {NALU_TYPE_AUD, kOk},      {NALU_TYPE_EOSTREAM, kOk},
                 {NALU_TYPE_FILL, kOk},     {NALU_TYPE_SLICE, kOk},    {20, kOk}};
    for (const auto& c : cases)
        EXPECT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(BitWriter().Ue(0).Unit(c.type))), c.result) << c.type;
}

TEST(H264Decoder, DescribesTheFirstSequenceParameterSetOfABuffer)
{
    const Bytes sps = BitWriter()
                          .U(8, 77)
                          .U(8, 0)
                          .U(8, 30)
                          .Ue(0)
                          .Ue(0)
                          .Ue(2)
                          .Ue(1)
                          .Flag(false)
                          .Ue(10)
                          .Ue(8)
                          .Flag(true)
                          .Flag(true)
                          .Flag(false)
                          .Flag(false)
                          .Unit(NALU_TYPE_SPS);
    Bytes buffer{0, 0, 0, 1};
    buffer.insert(buffer.end(), sps.begin(), sps.end());
    H264StreamInfo info;
    EXPECT_EQ(V264_GetSpsInfoFromBuffer(&info, buffer.data(), static_cast<int>(buffer.size())), 7u)
        << "an SPS must be followed by a start code";
    const Bytes next{0, 0, 1, 0x68, 0xCE};
    buffer.insert(buffer.end(), next.begin(), next.end());
    ASSERT_EQ(V264_GetSpsInfoFromBuffer(&info, buffer.data(), static_cast<int>(buffer.size())), 0u);
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 144);
    buffer[4] |= 0x80; // the forbidden bit: not an SPS
    EXPECT_EQ(V264_GetSpsInfoFromBuffer(&info, buffer.data(), static_cast<int>(buffer.size())), 2u);
}

} // namespace
} // namespace vorn::test
