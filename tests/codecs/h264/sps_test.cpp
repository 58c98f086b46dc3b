/*
 * Feeds sequence parameter sets to ProcessSPS and checks the status, the stream description it
 * fills and the decoder's sps_table. Sets come from x264 where its options can ask for them, and
 * from WrittenSps where single fields need chosen values. The last three tests bypass ProcessSPS
 * and hand written bits straight to the scaling list and HRD functions. The fixture gives each
 * test a new decoder and description, which the calls within that test share.
 */
#include "codecs/h264/decoder/decoder_object.h"
#include "tests/codecs/h264/units.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264;

// The first unit of x264's stream is its sequence parameter set.
Bytes X264Sps(const std::string& options)
{
    const Scratch scratch;
    // The options must hold --input-res, as raw input carries no size; --frames 1 ends the endless
    // /dev/zero.
    RunTool({"x264 --quiet --preset ultrafast --demuxer raw --frames 1 --threads 1", options, "-o", scratch / "a.264",
             "/dev/zero"});
    const Bytes stream = ReadBytes(scratch / "a.264");
    const Bytes startCode{0, 0, 1};
    // Skips the four-byte start code and searches from behind it, so as not to find it again. If
    // the next start code has four bytes too, its first zero stays on this unit.
    return {stream.begin() + 4, std::search(stream.begin() + 4, stream.end(), startCode.begin(), startCode.end())};
}

// The defaults make an acceptable set of 2x2 macroblocks (32x32), so that a test names just the
// fields it is about.
struct Fields {
    int id = 0;
    int pocCycle = 0;
    std::uint32_t widthInMbs = 2;
    std::uint32_t heightInMbs = 2;
    std::uint32_t cropRight = 0;
    int aspectIdc = 0;
    std::uint32_t tick = 0;
    std::uint32_t scale = 0;
};

Bytes WrittenSps(const Fields& f)
{
    BitWriter w;
    w.U(8, H264PROFILE_MAIN).U(8, 0).U(8, 30).Ue(f.id).Ue(0).Ue(1).Flag(false).Se(0).Se(0).Ue(f.pocCycle);
    for (int i = 0; i < f.pocCycle; ++i)
        w.Se(i);
    // The three bits set by U(3, 7) are frame_mbs_only, direct_8x8_inference and frame_cropping;
    // the last is why four crop offsets follow.
    w.Ue(1).Flag(false).Ue(f.widthInMbs - 1).Ue(f.heightInMbs - 1).U(3, 7).Ue(0).Ue(f.cropRight).Ue(0).Ue(0);
    // U(2, 3) announces the VUI and its aspect ratio; U(4, 1) leaves out overscan, signal type and
    // chroma location but announces timing. An aspectIdc of 255 would also need a width and
    // height, which are not written.
    w.U(2, 3).U(8, f.aspectIdc).U(4, 1).U(32, f.tick).U(32, f.scale).U(5, 0);
    return w.Unit(NALU_TYPE_SPS);
}

class H264Sps : public testing::Test {
protected:
    int Describe(const Bytes& unit) { return ProcessSPS(decoder.get(), *MakeNalu(unit), &info); }

    DecoderPtr decoder{V264_CreateDecoderObject()};
    H264StreamInfo info;
};

TEST_F(H264Sps, DescribesWhatX264WasAskedFor)
{
    const struct {
        const char* options;
        H264StreamInfo expected;
    } cases[] = {
        {"--input-res 1920x1080 --fps 30000/1001 --sar 4:3 --level 4.1",
         {1920, 1080, 60000.f / 1001 / 2, 1, 4, 3, 0, 1, 66, 41}},
        {"--input-res 718x476 --fps 25 --sar 7:5 --tff --level 3 --overscan show --colorprim bt709 --chromaloc 2",
         {718, 476, 25, 1, 7, 5, 1, 1, 77, 30}},
        {"--input-res 34x18 --fps 120 --output-csp i422 --level 2", {34, 18, 30, 0, 0, 0, 0, 1, 122, 20}},
    };
    // The tuples hold references, so the parameter has to be a reference too; a copy would be gone
    // before the comparison.
    const auto fields = [](const H264StreamInfo& i) {
        return std::tie(i.width, i.height, i.frameRate, i.sarPresent, i.sar_width, i.sar_height, i.interlaced, i.valid,
                        i.profile_idc, i.level_idc);
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Describe(X264Sps(c.options)), kOk) << c.options;
        EXPECT_EQ(fields(info), fields(c.expected)) << c.options;
    }
}

TEST_F(H264Sps, HighProfilesAreDescribedButNotDecoded)
{
    const Bytes unit = X264Sps("--input-res 32x32 --8x8dct");
    // The status depends on the last argument: without a description to fill, High profile is
    // unsupported and nothing is stored; with one, it is kOk.
    EXPECT_EQ(ProcessSPS(decoder.get(), *MakeNalu(unit), nullptr), kUnsupportedProfile);
    EXPECT_FALSE(decoder->sps_table[0].Valid);
    EXPECT_EQ(Describe(unit), kOk);
    EXPECT_EQ(Describe(X264Sps("--input-res 32x32 --output-csp i444")), kUnsupportedProfile);
}

TEST_F(H264Sps, OddValuesFallBackOrAreRefused)
{
    // An id of 40 is past the last, 31, so the set is described but stored nowhere. With zero
    // timing the rate falls back to 30, and the reserved aspect 17 counts as none.
    EXPECT_EQ(Describe(WrittenSps({.id = 40, .pocCycle = 255, .aspectIdc = 17})), kOk);
    EXPECT_EQ(info.frameRate, 30.0);
    EXPECT_EQ(info.sarPresent, 0u);

    Bytes cut = WrittenSps({});
    cut.resize(5);
    // Cropping counts in pairs of luma samples, so 16 removes all 32 columns. In 32 bits,
    // 0x80000000 pairs would wrap to 0 and 0x10000002 macroblocks to a width of 32.
    for (const Bytes& unit : {WrittenSps({.pocCycle = 256}), WrittenSps({.cropRight = 16}),
                              WrittenSps({.cropRight = 0x80000000}), WrittenSps({.widthInMbs = 0x10000002}), cut})
        EXPECT_EQ(Describe(unit), kRefused);
    EXPECT_EQ(info.width, 32);
    for (const SPS& sps : decoder->sps_table)
        EXPECT_FALSE(sps.Valid);
}

TEST_F(H264Sps, ASingleMacroblockTakesTheDescriptorsSize)
{
    H264OutputDescriptor descriptor{.width = 720, .rows = 486, .frameInfo = {}, .lineDoublingShift = 1};
    decoder->descriptor = &descriptor;
    ASSERT_EQ(Describe(WrittenSps({.widthInMbs = 1, .heightInMbs = 1})), kOk);
    EXPECT_EQ(info.width, 16);
    // 45 macroblocks make 720 columns. The 486 rows halved by the shift are 243, which need 16
    // macroblock rows.
    EXPECT_EQ(decoder->sps_table[0].pic_width_in_mbs_minus1, 44u);
    EXPECT_EQ(decoder->sps_table[0].pic_height_in_map_units_minus1, 15u);
}

TEST_F(H264Sps, ScalingListsAreCodedDefaultedOrInherited)
{
    BitWriter w;
    w.Flag(true).Se(1).Se(2).Se(3).Se(-14); // 9, 11, 14, and 14 to the end
    // List 1 is absent and repeats list 0. List 2 starts with 8 - 8 = 0, which asks for the
    // default. The five zero flags leave out lists 3 to 7.
    w.Flag(false).Flag(true).Se(-8).U(5, 0);
    Bitstream bits = MakeBitstream(w);
    SPS sps;
    ReadSeqScalingMatrix(bits, sps);

    // Holds only if exactly eight lists were read.
    EXPECT_FALSE(more_rbsp_data(bits));
    EXPECT_EQ(sps.scaling_list_4x4[0], (ScalingList4x4{9, 11, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}));
    EXPECT_EQ(sps.scaling_list_4x4[1], sps.scaling_list_4x4[0]);
    EXPECT_EQ(sps.scaling_list_4x4[2][15], 42);
    EXPECT_EQ(sps.scaling_list_4x4[5][15], 34);
    EXPECT_EQ(sps.scaling_list_8x8[1][63], 35);
    EXPECT_EQ(sps.scaling_list_state[0], ScalingListState::Coded);
    EXPECT_EQ(sps.scaling_list_state[1], ScalingListState::Inferred);
    EXPECT_EQ(sps.scaling_list_state[2], ScalingListState::Inferred);
}

// An 8x8 list is coded in its own zig-zag order; a first delta that makes it 0 asks for the default list.
TEST_F(H264Sps, ReadsAndCopiesScalingListsOfEitherSize)
{
    const ScalingList8x8 defaults = [] {
        ScalingList8x8 list;
        // A ramp without repeats, so that a default list put through the zig-zag scan would show.
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i] = static_cast<std::uint8_t>(i + 1);
        return list;
    }();
    BitWriter w;
    w.Se(8).Se(1).Se(3).Se(1).Se(-21); // 16, 17, 20, and 21 to the end
    w.Se(-8);                          // the default
    Bitstream bits = MakeBitstream(w);
    ScalingList8x8 coded{};
    ScalingListState state = ScalingListState::NotRead;
    ReadScalingList8x8(bits, coded, defaults, state);
    EXPECT_EQ(state, ScalingListState::Coded);
    EXPECT_EQ(coded[0], 16);
    EXPECT_EQ(coded[1], 17); // the 8x8 zig-zag scan goes right, down-left, then down
    EXPECT_EQ(coded[8], 20);
    EXPECT_EQ(coded[16], 21);
    // The third coded value, 20, would be here if the list were stored in the order read.
    EXPECT_EQ(coded[2], 21);
    ScalingList8x8 defaulted{};
    ReadScalingList8x8(bits, defaulted, defaults, state);
    EXPECT_EQ(state, ScalingListState::Inferred);
    EXPECT_EQ(defaulted, defaults);

    ScalingList8x8 copy8{};
    CopyScalingList8x8(copy8, coded);
    EXPECT_EQ(copy8, coded);
    const ScalingList4x4 source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ScalingList4x4 copy4{};
    CopyScalingList4x4(copy4, source);
    EXPECT_EQ(copy4, source);
}

TEST_F(H264Sps, HrdParametersAreRead)
{
    // Two entries, (5, 6, 0) and (7, 8, 1), follow the scales. The last 20 bits are four 5-bit
    // lengths, of which only the final one, time_offset_length, is not 0.
    Bitstream bits = MakeBitstream(BitWriter().Ue(1).U(8, 0x34).Ue(5).Ue(6).U(1, 0).Ue(7).Ue(8).U(1, 1).U(20, 24));
    HRD hrd;
    ReadHRDParameters(hrd, bits);
    EXPECT_EQ(hrd.cpb_size_value_minus1[1], 8u);
    EXPECT_EQ(hrd.time_offset_length, 24u);

    // This asks for 33 entries, one more than the standard's 32.
    bits = MakeBitstream(BitWriter().Ue(32));
    EXPECT_THROW(ReadHRDParameters(hrd, bits), Refusal);
}

} // namespace
} // namespace vorn::test
