/*
 * Tests the path from the bytes of a unit to its syntax elements: removing emulation prevention,
 * finding the end of the payload, loading it into a partition's reader and reading codes from it.
 * Fixed-length and Exp-Golomb codes are read both through SyntaxElement and through the direct
 * functions, which must agree and share one position. The last test maps single codes to level and
 * run without any stream.
 */
#include "codecs/h264/bitstream/syntax_element.h"
#include "codecs/h264/decoder/data_partition.h"
#include "tests/codecs/h264/units.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using namespace h264;

TEST(H264Bitstream, EmulationPreventionBytesAreRemoved)
{
    // A 3 goes only after two zeros, and the count of zeros then starts afresh: in the second case
    // the last 3 follows a single zero and stays, as does the second 3 of the third case.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0, 0, 3, 1}, {0, 0, 1}},
        {{0, 0, 3, 0, 0, 3, 0, 3}, {0, 0, 0, 0, 0, 3}},
        {{0, 0, 3, 3, 5, 0, 0, 3}, {0, 0, 3, 5, 0, 0}},
        {{3, 0, 3, 0, 0, 3, 7}, {3, 0, 3, 0, 0, 7}},
    };
    // Taken by value, since the conversion works in place and returns the new length.
    for (auto [bytes, expected] : cases) {
        bytes.resize(EBSPtoRBSP(bytes.data(), static_cast<int>(bytes.size()), 0));
        EXPECT_EQ(bytes, expected);
    }
}

// Partitions come with their bit readers and room for a payload of 512 KiB; a longer one still fits.
TEST(H264Bitstream, PartitionsHoldTheirReaders)
{
    EXPECT_EQ(AllocPartition(0), nullptr);
    // The deleter is given the number of partitions, which the bare pointer does not carry.
    const PartitionPtr partitions(AllocPartition(2), {2});
    ASSERT_NE(partitions, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(partitions[i].bitstream, nullptr);
        EXPECT_GE(partitions[i].bitstream->streamBuffer.capacity(), kStreamBufferBytes);
        EXPECT_EQ(partitions[i].read_slice_data, nullptr);
    }
    Bytes payload(kStreamBufferBytes + 100, 0x55);
    Bitstream& bits = *partitions[1].bitstream;
    bits.Load(payload.data(), static_cast<int>(payload.size()));
    EXPECT_EQ(bits.bitstream_length, static_cast<int>(payload.size()));
    // Points at the last byte of the payload, so the read shows that the part beyond the initial
    // capacity was loaded too.
    bits.frame_bitoffset = 8 * static_cast<int>(kStreamBufferBytes + 99);
    EXPECT_EQ(u_v(8, bits), 0x55u);
}

TEST(H264Bitstream, TrailingZerosAreNotPayload)
{
    // The length ends with the byte that holds the stop bit: 3 of the 5 bytes here. Where all
    // bytes are zero, nothing is left.
    const Bytes bytes{0, 0, 0x80, 0, 0};
    EXPECT_EQ(RBSPtoSODB(bytes.data(), 5), 3);
    EXPECT_EQ(RBSPtoSODB(bytes.data(), 2), 0);
    EXPECT_EQ(RBSPtoSODB(bytes.data(), 0), 0);
}

TEST(H264Bitstream, BothReadersAgreeOnCodesOfEveryLength)
{
    // The last value has the code number 0xFFFFFFFE, the largest that 32-bit Exp-Golomb codes
    // allow. Each value is written twice, once for either reader.
    for (const int value : {0, 1, -1, 7, 32767, -32768, 65535, 0x7FFFFFFF, -0x7FFFFFFF}) {
        Bitstream bits = MakeBitstream(BitWriter().U(3, 5).Se(value).Se(value).U(32, 0xFEDCBA98));
        SyntaxElement element{.len = 3, .mapping = linfo_se};
        ASSERT_EQ(readSyntaxElement_FLC(element, bits), kOk);
        EXPECT_EQ(element.value1, 5);
        ASSERT_EQ(readSyntaxElement_VLC(element, bits), kOk);
        EXPECT_EQ(element.value1, value);
        EXPECT_EQ(se_v(bits), value);
        EXPECT_EQ(u_v(32, bits), 0xFEDCBA98);
        EXPECT_FALSE(more_rbsp_data(bits));
    }
}

TEST(H264Bitstream, ReadsPastTheEndFail)
{
    Bitstream bits = MakeBitstream(BitWriter().U(6, 0));
    SyntaxElement element{.len = 9, .mapping = linfo_ue};
    EXPECT_EQ(readSyntaxElement_FLC(element, bits), kPastTheEnd);
    EXPECT_EQ(readSyntaxElement_VLC(element, bits), kPastTheEnd);
    // A refused read does not move the position, so the second reader fails from the same place as
    // the first.
    EXPECT_EQ(bits.frame_bitoffset, 0);

    bits.Skip(8);
    EXPECT_FALSE(bits.Overrun());
    // The direct readers have no error result: past the end they give 0, and only Overrun tells.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ue_v(bits) + u_v(32, bits), 0u);
    EXPECT_TRUE(bits.Overrun());
    EXPECT_FALSE(clear_bitstream(&bits)->Overrun());
}

TEST(H264Bitstream, SingleCodesMapToLevelAndRun)
{
    // The lowest bit of info is the sign: info 14 gives +4 and info 3 gives -3. The one-bit code
    // carries no coefficient, hence level 0.
    const struct {
        CodeMapping mapping;
        int len, info, level, run;
    } cases[] = {
        {map_levrun_inter, 1, 0, 0, 0},     {map_levrun_inter, 3, 1, -1, 0},     {map_levrun_inter, 7, 2, 1, 3},
        {map_levrun_inter, 9, 14, 4, 0},    {map_levrun_inter, 11, 3, -3, 1},    {map_levrun_inter, 13, 62, 3, 15},
        {map_levrun_chroma_dc, 5, 2, 1, 1}, {map_levrun_chroma_dc, 9, 9, -5, 0},
    };
    for (const auto& c : cases) {
        int level = 0;
        int run = 0;
        c.mapping(c.len, c.info, &level, &run);
        EXPECT_EQ(std::pair(level, run), std::pair(c.level, c.run)) << c.len << ' ' << c.info;
    }
}

} // namespace
} // namespace vorn::test
