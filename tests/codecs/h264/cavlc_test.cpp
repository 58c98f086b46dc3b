/*
 * Tests the CAVLC reader for 4x4 blocks with hand-written bit strings and with random blocks that
 * the test encodes itself. The literal cases turn a string of 0 and 1 into a bitstream, read it,
 * and compare the values, the bits consumed or the refusal. The random test lets BlockWriter
 * encode a scan, reads the code back and rebuilds the scan from levels and runs. BlockWriter works
 * out level codes on its own but finds table codes by probing the reader under test, so the round
 * trip checks order, counts and levels, while the literal cases pin table entries.
 */
#include "codecs/h264/entropy/cavlc.h"
#include "tests/codecs/h264/units.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace vorn::test {
namespace {

using namespace h264;

// The 32 zero bits behind the code let a reader look beyond its last bit, which table lookups on a
// code as short as "1" may do.
Bitstream BitsOf(const std::string& code)
{
    BitWriter writer;
    for (const char bit : code)
        writer.Flag(bit == '1');
    return MakeBitstream(writer.U(32, 0));
}

// Both arrays run from the lowest frequency up, and runs[k] counts the zeros directly before
// levels[k]. Only the first total entries carry data.
struct Block {
    int levels[16] = {};
    int runs[16] = {};
    int total = 0;
};

Block Read(const std::string& code, int nC, int maxCoeff, int* bitsUsed = nullptr)
{
    Bitstream bits = BitsOf(code);
    Block block;
    block.total = readCoeff4x4_CAVLC(bits, nC, maxCoeff, block.levels, block.runs);
    if (bitsUsed)
        *bitsUsed = bits.frame_bitoffset;
    return block;
}

// The worked example of a 4x4 block that is often quoted for clause 9.2: the rows 0 3 -1 0 / 0 -1 1 0 / 1 0 0 0 in
// zig-zag order are 0 3 0 1 -1 -1 0 1, coded with nC = 0.
TEST(H264Cavlc, ReadsTheWorkedExample)
{
    int used = 0;
    // The string splits into coeff_token 0000100 (5 coefficients, 3 trailing ones), signs 0 1 1,
    // level codes 1 and 0010 (levels 1 and 3), total_zeros 111 (3) and run_before codes 10, 1, 1,
    // 01. That makes 7 + 3 + 5 + 3 + 6 = 24 bits. The lowest coefficient has no run code because
    // it takes the zeros left over.
    const Block block = Read("000010001110010111101101", 0, 16, &used);
    EXPECT_EQ(used, 24);
    ASSERT_EQ(block.total, 5);
    EXPECT_EQ(std::vector<int>(block.levels, block.levels + 5), (std::vector<int>{3, 1, -1, -1, 1}));
    EXPECT_EQ(std::vector<int>(block.runs, block.runs + 5), (std::vector<int>{1, 1, 0, 0, 1}));
}

TEST(H264Cavlc, ReadsCoeffTokensOfEveryClass)
{
    struct Case {
        const char* code;
        int nC;
        CoeffToken token;
    };
    // The ranges 0 to 1, 2 to 3, 4 to 7 and 8 up each select their own table, and kChromaDcNc
    // selects the chroma DC one. From nC 8 on the codes are six bits wide: 111111 means 16
    // coefficients with 3 ones, while 000011 is set aside for the empty block.
    const Case cases[] = {
        {"1", 0, {0, 0}},
        {"0000000000000100", 1, {16, 0}},
        {"000000000000001", 0, {13, 1}},
        {"0000000000001", 3, {15, 3}},
        {"1101", 5, {2, 2}},
        {"0000000001", 7, {16, 0}},
        {"000011", 8, {0, 0}},
        {"000000", 8, {1, 0}},
        {"111111", 16, {16, 3}},
        {"0000000", kChromaDcNc, {4, 3}},
        {"1", kChromaDcNc, {1, 1}},
    };
    for (const Case& c : cases) {
        Bitstream bits = BitsOf(c.code);
        const CoeffToken token = read_coeff_token(bits, c.nC);
        EXPECT_EQ(token.totalCoeff, c.token.totalCoeff) << c.code;
        EXPECT_EQ(token.trailingOnes, c.token.trailingOnes) << c.code;
        EXPECT_EQ(bits.frame_bitoffset, static_cast<int>(std::string(c.code).size())) << c.code;
    }
}

TEST(H264Cavlc, RefusesWhatTheSyntaxForbids)
{
    struct Case {
        const char* code;
        int nC;
        int maxCoeff;
    };
    const Case cases[] = {
        {"0000000000000000", 0, 16}, // no coeff_token has 16 zeros
        {"000010", 8, 16},           // TrailingOnes above TotalCoeff
        {"0000000000000100", 0, 15}, // 16 coefficients in an AC block
        {"01"
         "1"
         "000000001",
         0, 15}, // TotalCoeff 1 and total_zeros 15 leave no room in an AC block
        {"001"
         "00"
         "0010"
         "000001",
         0, 16}, // run_before 9 with 8 zeros left
        {"000101"
         "00000000000000001",
         0, 16}, // a level_prefix of 16
    };
    for (const Case& c : cases)
        EXPECT_THROW(Read(c.code, c.nC, c.maxCoeff), Refusal) << c.code;
}

TEST(H264Cavlc, MapsIntraModesAndCodedBlockPatterns)
{
    // A leading 1 keeps the predicted mode and reads as -1; a leading 0 is followed by three bits
    // of mode, so 0101 gives 5.
    Bitstream bits = BitsOf("1"
                            "0101"
                            "0000");
    EXPECT_EQ(read_intra_pred_mode_cavlc(bits), -1);
    EXPECT_EQ(read_intra_pred_mode_cavlc(bits), 5);
    EXPECT_EQ(read_intra_pred_mode_cavlc(bits), 0);

    EXPECT_EQ(map_cbp_intra(0), 47);
    EXPECT_EQ(map_cbp_intra(47), 41);
    EXPECT_EQ(map_cbp_inter(0), 0);
    EXPECT_EQ(map_cbp_inter(12), 47);
    EXPECT_THROW(map_cbp_intra(48), Refusal);
    EXPECT_THROW(map_cbp_inter(0xFFFFFFFF), Refusal);
}

// Codes of one table, found by reading every 16-bit window through the library's own reader.
using Reader = std::function<int(Bitstream&)>;
std::map<int, std::string> CodesOf(const Reader& read)
{
    std::map<int, std::string> codes;
    // Windows that begin with the same code consume the same bits, so emplace keeps the first and
    // drops the repeats: a one-bit code turns up in 32768 windows. Windows that match no code
    // throw and add nothing.
    for (std::uint32_t window = 0; window < 1 << 16; ++window) {
        Bitstream bits = MakeBitstream(BitWriter().U(16, window).U(16, 0));
        try {
            const int value = read(bits);
            const std::string code = std::bitset<16>(window).to_string().substr(0, bits.frame_bitoffset);
            codes.emplace(value, code);
        } catch (const Refusal&) {
        }
    }
    return codes;
}

// A CAVLC block writer after the encoding side of clause 9.2: the levels' codes are worked out here, the table codes
// looked up by their values.
class BlockWriter {
public:
    std::string Write(const std::vector<int>& scan, int nC, int maxCoeff)
    {
        std::vector<int> levels;
        std::vector<int> runs;
        int zeros = 0;
        for (int i = 0; i < maxCoeff; ++i) {
            if (scan[i] == 0) {
                ++zeros;
                continue;
            }
            levels.push_back(scan[i]);
            runs.push_back(zeros);
            zeros = 0;
        }
        const int total = static_cast<int>(levels.size());
        int ones = 0;
        // Counting starts at the highest frequency and stops at three or at the first level other
        // than 1 or -1.
        while (ones < 3 && ones < total && std::abs(levels[total - 1 - ones]) == 1)
            ++ones;

        std::string out = Token(nC, total, ones);
        if (total == 0)
            return out;
        for (int i = 0; i < ones; ++i)
            out += levels[total - 1 - i] < 0 ? "1" : "0";

        int suffixLength = total > 10 && ones < 3 ? 1 : 0;
        for (int k = total - 1 - ones; k >= 0; --k) {
            const int level = levels[k];
            // Levels 1, -1, 2, -2 map to 0, 1, 2, 3. With fewer than three trailing ones, the
            // first level coded here cannot be 1 or -1, since it would have been counted above, so
            // its code drops by 2 and level 2 becomes 0.
            int levelCode = level > 0 ? 2 * level - 2 : -2 * level - 1;
            if (k == total - 1 - ones && ones < 3)
                levelCode -= 2;
            out += LevelCode(levelCode, suffixLength);
            // The step from 0 to 1 must come before the threshold test, because a large first
            // level raises the length twice: level 5 takes it to 1 and, being above 3, on to 2.
            if (suffixLength == 0)
                suffixLength = 1;
            if (std::abs(level) > (3 << (suffixLength - 1)) && suffixLength < 6)
                ++suffixLength;
        }

        int zerosLeft = 0;
        for (int k = 0; k < total; ++k)
            zerosLeft += runs[k];
        // A full block has no zeros, so the syntax leaves total_zeros out.
        if (total < maxCoeff)
            out += TotalZeros(total, zerosLeft, maxCoeff == 4);
        for (int k = total - 1; k > 0 && zerosLeft > 0; --k) {
            out += RunBefore(zerosLeft, runs[k]);
            zerosLeft -= runs[k];
        }
        return out;
    }

private:
    static std::string LevelCode(int levelCode, int suffixLength)
    {
        auto bits = [](int value, int count) { return std::bitset<16>(value).to_string().substr(16 - count); };
        if (suffixLength == 0) {
            if (levelCode < 14)
                return std::string(levelCode, '0') + "1";
            if (levelCode < 30)
                return std::string(14, '0') + "1" + bits(levelCode - 14, 4);
            return std::string(15, '0') + "1" + bits(levelCode - 30, 12);
        }
        // Code 9 with suffixLength 2 has prefix 9 >> 2 = 2 and low bits 01, written 001 01.
        if ((levelCode >> suffixLength) < 15)
            return std::string(levelCode >> suffixLength, '0') + "1" + bits(levelCode, suffixLength);
        // Twelve bits hold offsets up to 4095. The random test's largest magnitude, 2000, gives at
        // most code 3999, which is 3969 above the 30 subtracted at suffixLength 1, so prefix 15 is
        // enough.
        return std::string(15, '0') + "1" + bits(levelCode - (15 << suffixLength), 12);
    }

    const std::string& Token(int nC, int total, int ones)
    {
        // The lowest nC of each range stands for the whole range, both as cache key and as the nC
        // given to the reader.
        const int table = nC < 0 ? -1 : nC < 2 ? 0 : nC < 4 ? 2 : nC < 8 ? 4 : 8;
        return Lookup(m_tokens, table, 4 * total + ones, [table](Bitstream& bits) {
            const CoeffToken token = read_coeff_token(bits, table);
            return 4 * token.totalCoeff + token.trailingOnes;
        });
    }

    const std::string& TotalZeros(int total, int zeros, bool chromaDc)
    {
        return Lookup(m_totalZeros, 2 * total + chromaDc, zeros,
                      [=](Bitstream& bits) { return read_total_zeros(bits, total, chromaDc); });
    }

    const std::string& RunBefore(int zerosLeft, int run)
    {
        // All counts above 6 share one table, so 7 stands for them.
        const int row = std::min(zerosLeft, 7);
        return Lookup(m_runs, row, run, [=](Bitstream& bits) { return read_run_before(bits, row); });
    }

    template <class Read>
    static const std::string& Lookup(std::map<int, std::map<int, std::string>>& cache, int table, int value,
                                     const Read& read)
    {
        // Probing a table takes 65536 reads, so its codes are kept after the first lookup. The
        // reader passed in may therefore depend only on what the key encodes. A value without a
        // code makes at() throw.
        auto found = cache.find(table);
        if (found == cache.end())
            found = cache.emplace(table, CodesOf(read)).first;
        return found->second.at(value);
    }

    std::map<int, std::map<int, std::string>> m_tokens;
    std::map<int, std::map<int, std::string>> m_totalZeros;
    std::map<int, std::map<int, std::string>> m_runs;
};

TEST(H264Cavlc, ReadsBackRandomBlocksOfEveryKind)
{
    std::mt19937 random(264);
    BlockWriter writer;
    for (int trial = 0; trial < 3000; ++trial) {
        const int maxCoeff = std::array{16, 15, 4}[trial % 3];
        const int nC = maxCoeff == 4 ? kChromaDcNc : static_cast<int>(random() % 17);
        // Density 0 leaves the block empty and 4 fills every position, so both ends of the
        // coefficient count occur.
        const int density = static_cast<int>(random() % 5);
        std::vector<int> scan(16, 0);
        for (int i = 0; i < maxCoeff; ++i) {
            if (static_cast<int>(random() % 4) >= density)
                continue;
            const int scale = std::array{1, 1, 2, 8, 60, 2000}[random() % 6];
            const int magnitude = 1 + static_cast<int>(random() % scale);
            scan[i] = random() % 2 ? magnitude : -magnitude;
        }
        const std::string code = writer.Write(scan, nC, maxCoeff);
        int used = 0;
        const Block block = Read(code, nC, maxCoeff, &used);
        ASSERT_EQ(used, static_cast<int>(code.size())) << trial;

        std::vector<int> placed(16, 0);
        int position = -1;
        for (int k = 0; k < block.total; ++k) {
            // Starting from -1, a first run of 1 lands on position 1. The check on the position
            // comes before the write because the runs are the reader's output.
            position += block.runs[k] + 1;
            ASSERT_LT(position, maxCoeff) << trial;
            placed[position] = block.levels[k];
        }
        ASSERT_EQ(placed, scan) << trial;
    }
}

} // namespace
} // namespace vorn::test
