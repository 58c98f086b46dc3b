// The stream layer of the decoder: parameter sets, entry points, picture order and the buffer's output order.
#include "codecs/h264/decoder.h"
#include "codecs/h264/decoder/decoder_object.h"
#include "codecs/h264/decoder/partition_headers.h"
#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/slice/slice_groups.h"
#include "tests/codecs/h264/units.h"
#include "tests/codecs/h264/writer/syntax.h"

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

// A partitioned slice cannot be decoded, but its partition A is read whole: header and slice_id.
TEST(H264Decoder, ReadsTheHeaderOfPartitionAAndStillRefusesIt)
{
    h264w::Sps sps;
    sps.profile = 88;
    sps.maxRefFrames = 2;
    h264w::Pps pps;
    pps.id = 3;
    pps.refIdxL0Active = 2;
    h264w::SliceHeader header;
    header.type = h264w::SliceType::P;
    header.firstMb = 5;
    header.frameNum = 2;
    header.pocLsb = 4;
    header.nalRefIdc = 2;
    header.activeL0 = 1;
    header.reorderL0 = {{0, 0}};
    header.mmcos = {{1, 0}};
    header.qpDelta = -3;
    header.disableDeblocking = 1;
    const auto partitionA = [&](const h264w::Pps& named, std::uint32_t sliceId) {
        BitWriter bits;
        h264w::WriteSliceHeader(bits, sps, named, header);
        bits.Ue(sliceId).Flag(true); // and the start of the slice data
        return bits.Unit(NALU_TYPE_DPA, header.nalRefIdc);
    };

    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WriteSps(sps))), kOk);
    ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WritePps(pps))), kOk);
    const Bytes unit = partitionA(pps, 7);
    PartitionAHeader read;
    ASSERT_EQ(read_slice_header(decoder.get(), *MakeNalu(unit), read), kOk);
    EXPECT_EQ(read.slice_id, 7u);
    EXPECT_EQ(read.header.first_mb_in_slice, 5u);
    EXPECT_EQ(read.header.slice_type, P_SLICE);
    EXPECT_EQ(read.header.pic_parameter_set_id, 3u);
    EXPECT_EQ(read.header.frame_num, 2u);
    EXPECT_EQ(read.header.pic_order_cnt_lsb, 4u);
    EXPECT_FALSE(read.header.idr_flag);
    EXPECT_EQ(read.header.nal_ref_idc, 2);
    EXPECT_EQ(read.header.num_ref_idx_active[0], 1);
    EXPECT_EQ(read.header.reordering[0].size(), 1u);
    EXPECT_EQ(read.header.marking.operations.size(), 1u);
    EXPECT_EQ(read.header.qp, 23);
    EXPECT_EQ(read.header.disable_deblocking_filter_idc, 1u);

    EXPECT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(unit)), kRefused);
    EXPECT_FALSE(decoder->current.current_picture) << "a partition starts no picture";

    // A partition whose parameter set is missing, or that ends inside its header, is refused while read.
    h264w::Pps absent = pps;
    absent.id = 9;
    EXPECT_EQ(read_slice_header(decoder.get(), *MakeNalu(partitionA(absent, 0)), read), kRefused);
    const Bytes cut(unit.begin(), unit.begin() + 3);
    EXPECT_EQ(read_slice_header(decoder.get(), *MakeNalu(cut), read), kRefused);
    EXPECT_EQ(read_slice_header(decoder.get(), *MakeNalu(partitionA(pps, kMaxMapUnits)), read), kRefused);
}

// Partitions B and C go to partitions 1 and 2 of the slice, read past slice_id and, where the parameter set has it,
// redundant_pic_cnt; with CABAC the partition's engine starts at the next byte.
TEST(H264Decoder, ReadsTheHeadersOfPartitionsBAndCIntoTheirOwnPartitions)
{
    h264w::Sps sps;
    h264w::Pps cavlc;
    cavlc.id = 3;
    h264w::Pps cabac = cavlc;
    cabac.id = 4;
    cabac.cabac = true;
    cabac.redundantPicCntPresent = true;
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    for (const Bytes& set : {h264w::WriteSps(sps), h264w::WritePps(cavlc), h264w::WritePps(cabac)})
        ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(set)), kOk);
    const auto of = [](int ppsId) {
        PartitionAHeader a;
        a.header.pic_parameter_set_id = static_cast<std::uint32_t>(ppsId);
        return a;
    };
    // slice_id 7 (7 bits), redundant_pic_cnt 2 (3 bits), then residual bytes from the third byte on.
    const auto unit = [](int type, bool redundant, std::uint32_t sliceId = 7) {
        BitWriter bits;
        bits.Ue(sliceId);
        if (redundant)
            bits.Ue(2);
        return bits.U(redundant ? 6 : 9, 0).U(8, 0xA5).U(8, 0x5A).Unit(type, 2);
    };
    const struct {
        int (*read)(H264DecoderObject*, const NALU&, const PartitionAHeader&);
        int type;
        int ppsId;
        int index;
        int bitPosition;
        int engineByte; // the next byte that the engine loads; 0 when not started
    } cases[] = {{read_partition_b_header, NALU_TYPE_DPB, 3, 1, 7, 0},
                 {read_partition_c_header, NALU_TYPE_DPC, 3, 2, 7, 0},
                 {read_partition_b_header, NALU_TYPE_DPB, 4, 1, 16, 4},
                 {read_partition_c_header, NALU_TYPE_DPC, 4, 2, 16, 4}};
    for (const auto& c : cases) {
        V264_StartDecoder(decoder.get());
        ASSERT_EQ(c.read(decoder.get(), *MakeNalu(unit(c.type, c.ppsId == 4)), of(c.ppsId)), kOk) << c.type;
        const DataPartition* partitions = decoder->currentSlice.partArr.get();
        const Bitstream& bits = *partitions[c.index].bitstream;
        EXPECT_EQ(bits.frame_bitoffset, c.bitPosition) << c.type << " " << c.ppsId;
        EXPECT_EQ(bits.streamBuffer[2], 0xA5);
        EXPECT_EQ(partitions[c.index].de_cabac.read_len, c.engineByte);
        EXPECT_EQ(partitions[c.index].de_cabac.code_len, c.engineByte ? bits.bitstream_length : 0);
        EXPECT_EQ(partitions[0].bitstream->bitstream_length, 0) << "partition A is left as it was";
        EXPECT_EQ(partitions[3 - c.index].bitstream->bitstream_length, 0);
    }

    // The other partition's unit, a missing parameter set, a cut unit and a slice_id beyond the picture are refused.
    const Bytes b = unit(NALU_TYPE_DPB, false);
    EXPECT_EQ(read_partition_c_header(decoder.get(), *MakeNalu(b), of(3)), kRefused);
    EXPECT_EQ(read_partition_b_header(decoder.get(), *MakeNalu(b), of(9)), kRefused);
    EXPECT_EQ(read_partition_b_header(decoder.get(), *MakeNalu(Bytes(b.begin(), b.begin() + 1)), of(3)), kRefused);
    EXPECT_EQ(read_partition_b_header(decoder.get(), *MakeNalu(unit(NALU_TYPE_DPB, false, kMaxMapUnits)), of(3)),
              kRefused);
    EXPECT_EQ(read_partition_b_header(decoder.get(), *MakeNalu(b), of(3)), kOk);
}

// A field picture leaves the macroblock count of one field behind; the frame's is given back, the counter halved.
TEST(H264Decoder, RestoresTheFrameHeightAfterAFieldPicture)
{
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    ImageGeometry& g = decoder->geometry;
    g.PicWidthInMbs = 11;
    g.FrameHeightInMbs = 18;
    g.PicSizeInMbs = 99;
    decoder->picture_count = 7;
    restore_frame_height(*decoder);
    EXPECT_EQ(g.PicSizeInMbs, 198);
    EXPECT_EQ(g.FrameHeightInMbs, 18);
    EXPECT_EQ(decoder->picture_count, 3);
}

// A list takes one reordering command for each of its places and the final one; one more refuses the slice with -12.
TEST(H264Decoder, RefusesMoreReorderingCommandsThanPlaces)
{
    h264w::Sps sps;
    sps.maxRefFrames = 2;
    const h264w::Pps pps;
    DecoderPtr decoder(V264_CreateDecoderObject());
    V264_StartDecoder(decoder.get());
    ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WriteSps(sps))), kOk);
    ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WritePps(pps))), kOk);
    const struct {
        std::vector<h264w::Reordering> commands;
        int result;
    } cases[] = {{{{0, 0}}, kOk}, {{{0, 0}, {1, 0}}, kTooManyCommands}};
    for (const auto& [commands, result] : cases) {
        h264w::SliceHeader header;
        header.type = h264w::SliceType::P;
        header.frameNum = 1;
        header.nalRefIdc = 2;
        header.activeL0 = 1;
        header.reorderL0 = commands;
        BitWriter bits;
        h264w::WriteSliceHeader(bits, sps, pps, header);
        bits.Flag(true);
        EXPECT_EQ(start_slice(decoder.get(), *MakeNalu(bits.Unit(NALU_TYPE_SLICE, 2)), nullptr, nullptr), result)
            << commands.size();
    }
}

// A field may have 32 references in each list, no more: the lists and the weight tables hold that many.
TEST(H264Decoder, RefusesMoreReferencesThanAFieldMayHave)
{
    h264w::Sps sps;
    sps.profile = 77;
    sps.frameMbsOnly = false;
    sps.heightMapUnits = 2;
    sps.maxRefFrames = 4;
    h264w::Pps pps;
    pps.weightedPred = true;
    for (const int active : {32, 33}) {
        DecoderPtr decoder(V264_CreateDecoderObject());
        V264_StartDecoder(decoder.get());
        ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WriteSps(sps))), kOk);
        ASSERT_EQ(V264_ProcessNalu(decoder.get(), *MakeNalu(h264w::WritePps(pps))), kOk);
        h264w::SliceHeader header = h264w::UnfilteredSlice(h264w::SliceType::P, 1, 2, 2);
        header.field = true;
        header.activeL0 = active;
        BitWriter bits;
        h264w::WriteSliceHeader(bits, sps, pps, header);
        bits.Ue(0); // mb_skip_run
        EXPECT_EQ(start_slice(decoder.get(), *MakeNalu(bits.Unit(NALU_TYPE_SLICE, 2)), nullptr, nullptr),
                  active == 32 ? kOk : kRefused)
            << active;
    }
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

// The queries over a map: four dispersed groups on a 5x4 picture (8.2.2.2), rows 0 2 3 0 1 2 ... by the formula.
TEST(H264SliceGroupMaps, AnswerWhereEachGroupEnds)
{
    SPS sps;
    sps.frame_mbs_only_flag = true;
    sps.pic_width_in_mbs_minus1 = 4;
    sps.pic_height_in_map_units_minus1 = 3;
    PPS pps;
    pps.num_slice_groups_minus1 = 3;
    pps.slice_group_map_type = kMapDispersed;
    SliceGroupMap map;
    fmo_init(map, pps, sps, 0);
    EXPECT_EQ(fmo_slice_group_count(map), 4);
    EXPECT_EQ(fmo_slice_group_of_mb(map, 7), 0);
    EXPECT_EQ(fmo_last_mb_in_group(map, 0), 17);
    EXPECT_EQ(fmo_last_mb_of_last_group(map), 16);
    EXPECT_EQ(next_mb_in_slice_group(map, 13), 16);
    EXPECT_EQ(next_mb_in_slice_group(map, 16), -1);
    EXPECT_EQ(fmo_last_mb_in_group(map, 5), -1);

    // One group: the map type that the set still holds is not read.
    pps.num_slice_groups_minus1 = 0;
    fmo_init(map, pps, sps, 0);
    EXPECT_EQ(fmo_last_mb_of_last_group(map), 19);
    EXPECT_EQ(fmo_last_mb_in_group(map, 1), -1);
    fmo_free(map);
    EXPECT_TRUE(map.MbToSliceGroupMap.empty());
}

// Raster scan and wipe (8.2.2.5, 8.2.2.6) split a 5x4 picture alike, in raster order and column by column: seven units
// of slice_group_change_cycle 7 go to the upper left group, which is group 1 when the direction flag is set. An
// explicit map (8.2.2.7) is the set's own.
TEST(H264SliceGroupMaps, RasterScanWipeAndExplicitMapsPlaceEachUnit)
{
    struct Row {
        int type;
        bool direction;
        const char* groups; // of units 0 to 19
    };
    const Row kRows[] = {
        {kMapRasterScan, false, "00000001111111111111"}, {kMapRasterScan, true, "11111111111110000000"},
        {kMapWipe, false, "00111001110011101111"},       {kMapWipe, true, "11110111001110011100"},
        {kMapExplicit, false, "01100110011001100111"}, // as slice_group_id gives them
    };
    SPS sps;
    sps.frame_mbs_only_flag = true;
    sps.pic_width_in_mbs_minus1 = 4;
    sps.pic_height_in_map_units_minus1 = 3;
    for (const Row& row : kRows) {
        PPS pps;
        pps.num_slice_groups_minus1 = 1;
        pps.slice_group_map_type = static_cast<std::uint32_t>(row.type);
        pps.slice_group_change_direction_flag = row.direction;
        if (row.type == kMapExplicit)
            for (const char* group = row.groups; *group; ++group)
                pps.slice_group_id.push_back(static_cast<std::uint8_t>(*group - '0'));
        SliceGroupMap map;
        fmo_init(map, pps, sps, 7);
        std::string groups;
        for (int address = 0; address < 20; ++address)
            groups += static_cast<char>('0' + fmo_slice_group_of_mb(map, address));
        EXPECT_EQ(groups, row.groups) << row.type << " " << row.direction;
    }
}

} // namespace
} // namespace vorn::test

#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

namespace vorn::test {
namespace {

// A 64x40 stream (cropped from 64x48) of three frames, decoded through the entry points and left in the buffer.
class H264Output : public testing::Test {
protected:
    void SetUp() override
    {
        const Scratch scratch;
        RunTool({"ffmpeg -v error -f lavfi -i testsrc2=size=64x40:rate=25 -frames:v 3 -pix_fmt yuv420p -f rawvideo",
                 scratch / "source.yuv"});
        RunTool({"x264 --quiet --threads 1 --profile main --bframes 1 --input-res 64x40 --dump-yuv",
                 scratch / "x264.yuv", "-o", scratch / "stream.264", scratch / "source.yuv"});
        V264_StartDecoder(decoder.get());
        int slice = 0;
        for (const Bytes& unit : SplitAnnexB(ReadBytes(scratch / "stream.264"))) {
            NaluPtr nalu = MakeNalu(unit);
            if (nalu->nal_unit_type == NALU_TYPE_SLICE || nalu->nal_unit_type == NALU_TYPE_IDR) {
                BeforeSlice(slice++);
                ASSERT_EQ(start_slice(decoder.get(), *nalu, nullptr, nullptr), kOk);
                EXPECT_EQ(V264_GetStatusFlags(decoder.get()) & 15u, 15u);
                ASSERT_EQ(V264_ProcessNaluSlice(decoder.get()), kOk);
            } else {
                ASSERT_EQ(V264_ProcessNalu(decoder.get(), *nalu), kOk);
            }
        }
        V264_EndDecoder(decoder.get());
        reference = ReadBytes(scratch / "x264.yuv");
    }

    // One slice to a picture: called before each picture, in decoding order.
    virtual void BeforeSlice(int /*slice*/) {}

    H264OutputDescriptor Descriptor(int width, int height)
    {
        H264OutputDescriptor descriptor;
        descriptor.luma = planes.data();
        descriptor.cb = planes.data() + kPlane;
        descriptor.cr = planes.data() + kPlane + kPlane / 4;
        descriptor.width = width;
        descriptor.height = height;
        return descriptor;
    }

    static constexpr std::size_t kPlane = 64 * 48;
    static constexpr std::uint8_t kGuard = 0xA5;
    DecoderPtr decoder{V264_CreateDecoderObject()};
    Bytes reference;
    Bytes planes = Bytes(2 * kPlane, kGuard); // room beyond the frame, to see what is written
};

TEST_F(H264Output, WritesWithinTheDescriptorsRows)
{
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), nullptr), 0) << "no descriptor: the frame waits";
    // The picture is 48 rows: 33 rounds up to 48 and is taken, but only 33 rows (and 17 of chroma) are written.
    H264OutputDescriptor descriptor = Descriptor(64, 33);
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &descriptor), 64 * 33 + 2 * 32 * 17);
    EXPECT_EQ(descriptor.poc, 0);
    EXPECT_EQ(descriptor.frameInfo.codingType, kCodingTypeI);
    EXPECT_TRUE(std::equal(planes.begin(), planes.begin() + 64 * 33, reference.begin()));
    EXPECT_EQ(planes[64 * 33], kGuard);
}

TEST_F(H264Output, RefusesAnotherSizeButDeliversTheFrame)
{
    H264OutputDescriptor wide = Descriptor(80, 48);
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &wide), kSizeMismatch);
    H264OutputDescriptor tall = Descriptor(64, 49); // rounds up to 64 rows
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &tall), kSizeMismatch);
    H264OutputDescriptor right = Descriptor(64, 48);
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &right), 64 * 48 * 3 / 2);
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &right), 0) << "three frames, each delivered once";
}

TEST_F(H264Output, DoublesLines)
{
    H264OutputDescriptor descriptor = Descriptor(64, 96);
    descriptor.lineDoublingShift = 1;
    descriptor.rows = 96;
    std::vector<std::uint8_t> doubled(64 * 96 * 3 / 2);
    descriptor.luma = doubled.data();
    descriptor.cb = doubled.data() + 64 * 96;
    descriptor.cr = doubled.data() + 64 * 96 * 5 / 4;
    EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &descriptor), 200);
    // Row 2k is source row k, row 2k + 1 the average of rows k and k + 1; below the last, the last again.
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(doubled[2 * 64 + x], reference[64 + x]);
        EXPECT_EQ(doubled[3 * 64 + x], (reference[64 + x] + reference[2 * 64 + x]) >> 1);
        EXPECT_EQ(doubled[95 * 64 + x], doubled[94 * 64 + x]);
    }
}

// The caller's frame words and flags, set before a picture, travel with it to its output: decoded in the order I, P,
// B, the P is delivered without its samples and the B is not decoded at all.
class H264FrameFlags : public H264Output {
protected:
    static constexpr std::uint32_t kCallersWord = 1000;

    void BeforeSlice(int slice) override
    {
        H264FrameInfo* status = nullptr;
        V264_GetOutputPicture(decoder.get(), &status, nullptr);
        status->callerHead[0] = kCallersWord + slice;
        V264_SetFrameFlags(decoder.get(), slice == 2, slice == 1);
    }
};

TEST_F(H264FrameFlags, TravelWithTheirPictures)
{
    const H264FrameInfo* next = nullptr;
    V264_GetOutputPicture(decoder.get(), nullptr, &next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->callerHead[0], kCallersWord);

    const struct {
        std::uint32_t word, codingType;
        bool copied;
    } frames[] = {{kCallersWord, kCodingTypeI, true},
                  {kCallersWord + 2, kCodingTypeB, false},
                  {kCallersWord + 1, kCodingTypeP, false}};
    for (const auto& [word, codingType, copied] : frames) {
        std::ranges::fill(planes, kGuard);
        H264OutputDescriptor descriptor = Descriptor(64, 48);
        EXPECT_EQ(V264_OutputNextFrame(decoder.get(), &descriptor), 64 * 48 * 3 / 2);
        EXPECT_EQ(descriptor.frameInfo.callerHead[0], word);
        EXPECT_EQ(descriptor.frameInfo.codingType, codingType);
        EXPECT_EQ(std::equal(planes.begin(), planes.begin() + 64 * 40, reference.begin()), copied) << word;
        EXPECT_EQ(planes[0] == kGuard && planes[64 * 48 - 1] == kGuard, !copied) << word;
    }
    V264_GetOutputPicture(decoder.get(), nullptr, &next);
    EXPECT_EQ(next, nullptr);
}

// Only a slice whose first_mb_in_slice is 0 starts a picture; the trailing zero bits of the payload do not count.
TEST(H264Decoder, TellsASliceThatStartsAPicture)
{
    Bitstream bits;
    const struct {
        Bytes payload;
        int starts;
    } slices[] = {
        {{0x88, 0x84}, 1},       // ue 0, then more of the header
        {{0x40, 0x00}, 0},       // ue 1
        {{0x00, 0x00, 0x00}, 0}, // no bit set: nothing to read, nothing starts
    };
    for (const auto& [payload, starts] : slices)
        EXPECT_EQ(V264_SliceStartsPicture(bits, payload.data(), static_cast<int>(payload.size())), starts);
}

} // namespace
} // namespace vorn::test
