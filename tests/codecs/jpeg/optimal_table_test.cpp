#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/tables/optimal_table.h"
#include "codecs/jpeg/tables/quant_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vorn::jpeg {
namespace {

struct Code {
    int length;
    int symbol;
};

std::vector<Code> CodesOf(const HuffmanTable& table)
{
    std::vector<Code> codes;
    std::size_t next = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        for (int i = 0; i < table.counts[length - 1]; ++i)
            codes.push_back({length, table.symbols[next++]});
    }
    return codes;
}

// A table that a decoder accepts: every used symbol once, no code longer than 16 bits, and room left in the code
// space, so that no code is made of 1-bits alone.
void ExpectUsable(const HuffmanTable& table, const SymbolCounts& counts)
{
    std::vector<int> seen(kSymbolValues, 0);
    double kraft = 0;
    for (const Code& code : CodesOf(table)) {
        ++seen[code.symbol];
        kraft += std::ldexp(1.0, -code.length);
    }
    for (int symbol = 0; symbol < kSymbolValues; ++symbol)
        EXPECT_EQ(seen[symbol], counts[symbol] != 0 ? 1 : 0) << symbol;
    EXPECT_LT(kraft, 1.0);
}

std::uint64_t CodedBits(const HuffmanTable& table, const SymbolCounts& counts)
{
    std::uint64_t bits = 0;
    for (const Code& code : CodesOf(table))
        bits += counts[code.symbol] * code.length;
    return bits;
}

TEST(JpegOptimalTable, GivesTheShortestCodesToTheCommonestSymbols)
{
    SymbolCounts counts{};
    counts[7] = 5;
    counts[9] = 3;
    const HuffmanTable table = JpegBuildOptimalTable(counts);
    // With the reserved leaf: 7 takes one bit, 9 and the reserved leaf two.
    EXPECT_EQ(CodesOf(table).size(), 2u);
    EXPECT_EQ(table.counts[0], 1);
    EXPECT_EQ(table.counts[1], 1);
    EXPECT_EQ(table.symbols[0], 7);
    EXPECT_EQ(table.symbols[1], 9);

    EXPECT_EQ(JpegHuffmanCodeCount(JpegBuildOptimalTable(SymbolCounts{})), 0);
}

TEST(JpegOptimalTable, KeepsEveryCodeWithin16BitsWhateverTheCounts)
{
    // Doubling counts would make a tree of one more level for each symbol.
    SymbolCounts skewed{};
    for (int k = 0; k < 40; ++k)
        skewed[k] = std::uint64_t{1} << k;
    SymbolCounts random{};
    std::uint32_t state = 3;
    for (int symbol = 0; symbol < 254; ++symbol) {
        state = state * 1664525 + 1013904223; // a linear congruential sequence
        random[symbol] = 1 + (state >> 8) % 100000;
    }
    SymbolCounts flat{};
    for (int symbol = 0; symbol < 254; ++symbol)
        flat[symbol] = 1;

    for (const SymbolCounts& counts : {skewed, random, flat}) {
        const HuffmanTable table = JpegBuildOptimalTable(counts);
        ExpectUsable(table, counts);
        for (const Code& code : CodesOf(table))
            EXPECT_LE(code.length, kMaxCodeLength);
    }
    // A plain Huffman code of the random counts fits, so it must not be worse than fixed 8-bit codes.
    EXPECT_LT(CodedBits(JpegBuildOptimalTable(random), random),
              8 * std::accumulate(random.begin(), random.end(), std::uint64_t{0}));
}

// Once a sum passes the signed 32-bit range every count is halved, rounding down, so counts that only just differ
// come to tie and the tree takes another shape: symbol 0 no longer gets one bit alone.
TEST(JpegOptimalTable, HalvesTheCountsWhenASumPassesThe32BitRange)
{
    SymbolCounts counts{};
    counts[0] = (std::uint64_t{1} << 31) + 1;
    counts[1] = counts[2] = counts[3] = std::uint64_t{1} << 30;
    counts[4] = 1;
    const HuffmanTable table = JpegBuildOptimalTable(counts);
    ExpectUsable(table, counts);
    EXPECT_EQ(std::vector(table.counts.begin(), table.counts.begin() + 5), (std::vector<std::uint8_t>{0, 3, 1, 1, 0}));
    EXPECT_EQ(std::vector(table.symbols.begin(), table.symbols.begin() + 5),
              (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
}

TEST(JpegOptimalTable, RefusesMoreSymbolsThanTheCodeSpaceHolds)
{
    SymbolCounts counts{};
    for (int symbol = 0; symbol < 255; ++symbol)
        counts[symbol] = 1;
    EXPECT_EQ(Guarded([&] { JpegBuildOptimalTable(counts); }), kBadData);
    counts[254] = 0;
    EXPECT_EQ(Guarded([&] { JpegBuildOptimalTable(counts); }), kOk);
}

TEST(JpegTables, SegmentSizesCountWhatIsHeldAndRefuseMoreCodesThanTheClassHas)
{
    const auto huffman = [](HuffmanClass kind, int codes) {
        HuffmanTable table;
        table.counts[kMaxCodeLength - 1] = static_cast<std::uint8_t>(std::min(codes, 255));
        table.counts[kMaxCodeLength - 2] = static_cast<std::uint8_t>(codes - table.counts[kMaxCodeLength - 1]);
        std::size_t size = 0;
        const int result = Guarded([&] { size = JpegTableSegmentSize(table, kind); });
        return result == kOk ? static_cast<int>(size) : result;
    };
    EXPECT_EQ(huffman(HuffmanClass::Dc, 17), 33);
    EXPECT_EQ(huffman(HuffmanClass::Dc, 18), kBadDcTable);
    EXPECT_EQ(huffman(HuffmanClass::Ac, 256), 272);
    EXPECT_EQ(huffman(HuffmanClass::Ac, 257), kBadAcTable);

    QuantTable quant;
    quant.fill(1);
    EXPECT_EQ(JpegTableSegmentSize(quant), 256u);
    quant[5] = 0;
    EXPECT_EQ(JpegTableSegmentSize(quant), 20u);
    quant[0] = 0;
    EXPECT_EQ(JpegTableSegmentSize(quant), 0u);
}

} // namespace
} // namespace vorn::jpeg
