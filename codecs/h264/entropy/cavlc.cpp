/*
 * Decodes the residual blocks of CAVLC slices, the Intra 4x4 mode code and the mapping of
 * coded_block_pattern. The codes are written as strings of bits and turned into lookup tables at
 * compile time, so decoding takes one table access per code. readCoeff4x4_CAVLC runs the parts of
 * a block in stream order: coeff_token, the signs of the trailing ones, the other levels,
 * total_zeros and the run_before codes. Each part selects the table or the length of the next, and
 * the readers share no state but the position of the Bitstream, so calling them in another order
 * would misread all that follows.
 */
#include "codecs/h264/entropy/cavlc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <span>

namespace vorn::h264 {
namespace {

// A code, written as the standard's tables write it; empty where the table has none.
using Code = const char*;
template <int kColumns>
using CodeRow = Code[kColumns];
using CodeList = Code[16];

// coeff_token (9-5), 0 <= nC < 2
constexpr CodeRow<4> kCoeffTokenNc0[] = {
    {"1", "", "", ""},
    {"000101", "01", "", ""},
    {"00000111", "000100", "001", ""},
    {"000000111", "00000110", "0000101", "00011"},
    {"0000000111", "000000110", "00000101", "000011"},
    {"00000000111", "0000000110", "000000101", "0000100"},
    {"0000000001111", "00000000110", "0000000101", "00000100"},
    {"0000000001011", "0000000001110", "00000000101", "000000100"},
    {"0000000001000", "0000000001010", "0000000001101", "0000000100"},
    {"00000000001111", "00000000001110", "0000000001001", "00000000100"},
    {"00000000001011", "00000000001010", "00000000001101", "0000000001100"},
    {"000000000001111", "000000000001110", "00000000001001", "00000000001100"},
    {"000000000001011", "000000000001010", "000000000001101", "00000000001000"},
    {"0000000000001111", "000000000000001", "000000000001001", "000000000001100"},
    {"0000000000001011", "0000000000001110", "0000000000001101", "000000000001000"},
    {"0000000000000111", "0000000000001010", "0000000000001001", "0000000000001100"},
    {"0000000000000100", "0000000000000110", "0000000000000101", "0000000000001000"},
};

// coeff_token (9-5), 2 <= nC < 4
constexpr CodeRow<4> kCoeffTokenNc2[] = {
    {"11", "", "", ""},
    {"001011", "10", "", ""},
    {"000111", "00111", "011", ""},
    {"0000111", "001010", "001001", "0101"},
    {"00000111", "000110", "000101", "0100"},
    {"00000100", "0000110", "0000101", "00110"},
    {"000000111", "00000110", "00000101", "001000"},
    {"00000001111", "000000110", "000000101", "000100"},
    {"00000001011", "00000001110", "00000001101", "0000100"},
    {"000000001111", "00000001010", "00000001001", "000000100"},
    {"000000001011", "000000001110", "000000001101", "00000001100"},
    {"000000001000", "000000001010", "000000001001", "00000001000"},
    {"0000000001111", "0000000001110", "0000000001101", "000000001100"},
    {"0000000001011", "0000000001010", "0000000001001", "0000000001100"},
    {"0000000000111", "00000000001011", "0000000000110", "0000000001000"},
    {"00000000001001", "00000000001000", "00000000001010", "0000000000001"},
    {"00000000000111", "00000000000110", "00000000000101", "00000000000100"},
};

// coeff_token (9-5), 4 <= nC < 8
constexpr CodeRow<4> kCoeffTokenNc4[] = {
    {"1111", "", "", ""},
    {"001111", "1110", "", ""},
    {"001011", "01111", "1101", ""},
    {"001000", "01100", "01110", "1100"},
    {"0001111", "01010", "01011", "1011"},
    {"0001011", "01000", "01001", "1010"},
    {"0001001", "001110", "001101", "1001"},
    {"0001000", "001010", "001001", "1000"},
    {"00001111", "0001110", "0001101", "01101"},
    {"00001011", "00001110", "0001010", "001100"},
    {"000001111", "00001010", "00001101", "0001100"},
    {"000001011", "000001110", "00001001", "00001100"},
    {"000001000", "000001010", "000001101", "00001000"},
    {"0000001101", "000000111", "000001001", "000001100"},
    {"0000001001", "0000001100", "0000001011", "0000001010"},
    {"0000000101", "0000001000", "0000000111", "0000000110"},
    {"0000000001", "0000000100", "0000000011", "0000000010"},
};

// coeff_token (9-5), nC = -1
constexpr CodeRow<4> kCoeffTokenChromaDc[] = {
    {"01", "", "", ""},
    {"000111", "1", "", ""},
    {"000100", "000110", "001", ""},
    {"000011", "0000011", "0000010", "000101"},
    {"000010", "00000011", "00000010", "0000000"},
};

// total_zeros for blocks other than chroma DC: the row is TotalCoeff - 1 and the column the value.
// Rows get shorter as coefficients leave less room, and the entries that are not written are null,
// which Add skips.
constexpr CodeList kTotalZeros[] = {
    {"1", "011", "010", "0011", "0010", "00011", "00010", "000011", "000010", "0000011", "0000010", "00000011",
     "00000010", "000000011", "000000010", "000000001"},
    {"111", "110", "101", "100", "011", "0101", "0100", "0011", "0010", "00011", "00010", "000011", "000010", "000001",
     "000000"},
    {"0101", "111", "110", "101", "0100", "0011", "100", "011", "0010", "00011", "00010", "000001", "00001", "000000"},
    {"00011", "111", "0101", "0100", "110", "101", "100", "0011", "011", "0010", "00010", "00001", "00000"},
    {"0101", "0100", "0011", "111", "110", "101", "100", "011", "0010", "00001", "0001", "00000"},
    {"000001", "00001", "111", "110", "101", "100", "011", "010", "0001", "001", "000000"},
    {"000001", "00001", "101", "100", "011", "11", "010", "0001", "001", "000000"},
    {"000001", "0001", "00001", "011", "11", "10", "010", "001", "000000"},
    {"000001", "000000", "0001", "11", "10", "001", "01", "00001"},
    {"00001", "00000", "001", "11", "10", "01", "0001"},
    {"0000", "0001", "001", "010", "1", "011"},
    {"0000", "0001", "01", "1", "001"},
    {"000", "001", "1", "01"},
    {"00", "01", "1"},
    {"0", "1"},
};

// total_zeros for chroma DC, with the same layout. Its block has 4 places, so only a TotalCoeff of
// 1..3 leaves the number of zeros open.
constexpr CodeList kTotalZerosChromaDc[] = {
    {"1", "01", "001", "000"},
    {"1", "01", "00"},
    {"1", "0"},
};

// run_before: the row is zerosLeft - 1 and the column the run. The last row serves every zerosLeft
// above 6 and holds runs of 0..14.
constexpr CodeList kRunBefore[] = {
    {"1", "0"},
    {"1", "01", "00"},
    {"11", "10", "01", "00"},
    {"11", "10", "01", "001", "000"},
    {"11", "10", "011", "010", "001", "000"},
    {"11", "000", "001", "011", "010", "101", "100"},
    {"111", "110", "101", "100", "011", "010", "001", "0001", "00001", "000001", "0000001", "00000001", "000000001",
     "0000000001", "00000000001"},
};

// Codes are found by the number of zeros that lead them, and by the four bits after their first 1: no code in these
// tables has more than three bits after it. A code of zeros alone matches every window with at least as many zeros.
constexpr int kMaxZeros = 16;
constexpr int kTailBits = 4;

// What a window of bits decodes to. For coeff_token `first` is TotalCoeff and `second`
// TrailingOnes; for the other tables `first` is the value and `second` stays 0.
struct VlcEntry {
    std::uint8_t length = 0; // 0: no code
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// One table of codes, indexed by leading zeros and by the tail after the first 1. A code with a
// short tail fills every slot that its unread bits could select, so a lookup needs no search.
struct VlcLookup {
    VlcEntry entries[kMaxZeros + 1][1 << kTailBits] = {};

    // Example: "000101" has length 6, three leading zeros and the tail 01. Two tail bits are left
    // open, so spread is 4 and the entry goes to slots 4..7 of row 3.
    constexpr void Add(Code code, int first, int second)
    {
        if (code == nullptr || *code == 0)
            return;
        int length = 0;
        int zeros = -1;
        for (; code[length] != 0; ++length)
            if (code[length] == '1' && zeros < 0)
                zeros = length;
        if (zeros < 0)
            zeros = length;
        const VlcEntry entry{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(first),
                             static_cast<std::uint8_t>(second)};
        // A code of zeros alone has no 1 to end it, so it takes whole rows: "000" fills rows 3..16
        // with all their tails.
        if (zeros == length) {
            for (int z = zeros; z <= kMaxZeros; ++z)
                for (VlcEntry& slot : entries[z])
                    Place(slot, entry);
            return;
        }
        const int tailLength = length - zeros - 1;
        // The tables are constexpr, so reaching a throw here or in Place stops the compilation: a
        // mistyped code is found at build time, not while decoding.
        if (tailLength > kTailBits)
            throw "a code too long for the lookup";
        int tail = 0;
        for (int i = zeros + 1; i < length; ++i)
            tail = tail << 1 | (code[i] - '0');
        const int spread = 1 << (kTailBits - tailLength);
        for (int low = 0; low < spread; ++low)
            Place(entries[zeros][tail * spread + low], entry);
    }

    static constexpr void Place(VlcEntry& slot, const VlcEntry& entry)
    {
        // Two codes can claim the same slot only if one is a prefix of the other or both are
        // equal, and then decoding would be ambiguous.
        if (slot.length != 0)
            throw "two codes share a prefix";
        slot = entry;
    }

    // Reads one code, or refuses the slice when the stream holds none of the table's.
    VlcEntry find_vlc_code_2d(Bitstream& bits) const
    {
        const std::uint32_t window = bits.Peek();
        const int zeros = std::countl_zero(window);
        // From 16 zeros on the tail is not needed, since only codes of zeros alone reach the last
        // row and they fill all of it. Skipping the shift also avoids shifting a 32-bit value by
        // 32 or more, which is undefined.
        const int tail = zeros >= kMaxZeros ? 0 : static_cast<int>(window << (zeros + 1) >> (32 - kTailBits));
        const VlcEntry entry = entries[zeros > kMaxZeros ? kMaxZeros : zeros][tail];
        // An empty slot is caught before Skip, so an unknown code moves the position by nothing.
        Require(entry.length != 0);
        bits.Skip(entry.length);
        return entry;
    }
};

// The row of the table is TotalCoeff and the column TrailingOnes, and both go into the entry.
// Impossible pairs, such as one coefficient with two trailing ones, are empty strings and get no
// slot.
template <std::size_t kRows>
constexpr VlcLookup CoeffTokenLookup(const CodeRow<4> (&table)[kRows])
{
    VlcLookup lookup;
    for (std::size_t total = 0; total < kRows; ++total)
        for (int ones = 0; ones < 4; ++ones)
            lookup.Add(table[total][ones], static_cast<int>(total), ones);
    return lookup;
}

// Builds one lookup per row, because the same bits mean different values in different rows.
template <std::size_t kRows>
constexpr std::array<VlcLookup, kRows> ListLookups(const CodeList (&table)[kRows])
{
    std::array<VlcLookup, kRows> lookups;
    for (std::size_t row = 0; row < kRows; ++row)
        for (int value = 0; value < 16; ++value)
            lookups[row].Add(table[row][value], value, 0);
    return lookups;
}

// The order matters: read_coeff_token picks 0, 1 or 2 from the range of nC.
constexpr VlcLookup kCoeffTokenLookups[] = {
    CoeffTokenLookup(kCoeffTokenNc0),
    CoeffTokenLookup(kCoeffTokenNc2),
    CoeffTokenLookup(kCoeffTokenNc4),
};
constexpr VlcLookup kCoeffTokenChromaDcLookup = CoeffTokenLookup(kCoeffTokenChromaDc);
constexpr auto kTotalZerosLookups = ListLookups(kTotalZeros);
constexpr auto kTotalZerosChromaDcLookups = ListLookups(kTotalZerosChromaDc);
constexpr auto kRunBeforeLookups = ListLookups(kRunBefore);

// nC of 8 and above: a 6-bit code of TotalCoeff - 1 and TrailingOnes; 000011 stands for no coefficient.
constexpr int kFixedTokenBits = 6;
constexpr std::uint32_t kFixedTokenNone = 3;

constexpr int kMaxLevelPrefix = 15; // longer escapes belong to the High profiles

// coded_block_pattern by code number (table 9-4).
constexpr std::uint8_t kCbpIntra[48] = {47, 31, 15, 0,  23, 27, 29, 30, 7,  11, 13, 14, 39, 43, 45, 46,
                                        16, 3,  5,  10, 12, 19, 21, 26, 28, 35, 37, 42, 44, 1,  2,  4,
                                        8,  17, 18, 20, 24, 6,  9,  22, 25, 32, 33, 34, 36, 40, 38, 41};
constexpr std::uint8_t kCbpInter[48] = {0,  16, 1,  2,  4,  8,  32, 3,  5,  10, 12, 15, 47, 7,  11, 13,
                                        14, 6,  9,  31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
                                        17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};

// The bound is needed because codeNum comes from the stream and is used directly as an index. Code
// number 0 stands for 47 in the intra table and for 0 in the inter table.
int MapCbp(const std::uint8_t (&table)[48], std::uint32_t codeNum)
{
    Require(codeNum < std::size(table));
    return table[codeNum];
}

// Level values from levelCode (9.2.2.1): 0, 1, 2, 3 ... stand for 1, -1, 2, -2 ...
int LevelValue(int levelCode)
{
    // Even codes are positive and odd ones negative: 2 gives 4 >> 1 = 2, and 3 gives -4 >> 1 = -2.
    // The shifted number is even in both cases, so nothing is rounded.
    return levelCode % 2 == 0 ? (levelCode + 2) >> 1 : (-levelCode - 1) >> 1;
}

} // namespace

// AC blocks hold 15 because their DC coefficient is coded in a block of its own. A value outside
// the enumeration gives 0.
int max_coefficients(CavlcBlockKind kind)
{
    switch (kind) {
    case kLuma4x4:
    case kIntra16x16Dc:
        return 16;
    case kIntra16x16Ac:
    case kChromaAc:
        return 15;
    case kChromaDc:
        return 4;
    }
    return 0;
}

CoeffToken read_coeff_token(Bitstream& bits, int nC)
{
    // Has to come before the test for nC < 8, which -1 would pass and so select the table of the
    // lowest nC.
    if (nC == kChromaDcNc) {
        const VlcEntry entry = kCoeffTokenChromaDcLookup.find_vlc_code_2d(bits);
        return {entry.first, entry.second};
    }
    if (nC < 8) {
        const VlcEntry entry = kCoeffTokenLookups[nC < 2 ? 0 : nC < 4 ? 1 : 2].find_vlc_code_2d(bits);
        return {entry.first, entry.second};
    }
    const std::uint32_t code = u_v(kFixedTokenBits, bits);
    // Tested before the split into fields, which would read 000011 as one coefficient with three
    // trailing ones and refuse it.
    if (code == kFixedTokenNone)
        return {};
    // Example: 000101 gives TotalCoeff 1 + 1 = 2 and one trailing one. 000010 would give one
    // coefficient with two trailing ones, which the check below refuses.
    const CoeffToken token{static_cast<int>(code >> 2) + 1, static_cast<int>(code & 3)};
    Require(token.trailingOnes <= token.totalCoeff);
    return token;
}

int read_total_zeros(Bitstream& bits, int totalCoeff, bool chromaDc)
{
    const auto& lookups = chromaDc ? std::span<const VlcLookup>(kTotalZerosChromaDcLookups)
                                   : std::span<const VlcLookup>(kTotalZerosLookups);
    // A block with no coefficient or a full one has no total_zeros code, so the caller must not
    // ask for it; the upper limit is 15, or 3 for chroma DC.
    Require(totalCoeff >= 1 && totalCoeff <= static_cast<int>(lookups.size()));
    return lookups[totalCoeff - 1].find_vlc_code_2d(bits).first;
}

int read_run_before(Bitstream& bits, int zerosLeft)
{
    Require(zerosLeft >= 1);
    // The shared last row can return a run larger than zerosLeft: at 7 zeros left, 00001 decodes
    // as 8. The caller has to compare the result.
    const int row = zerosLeft > 6 ? 6 : zerosLeft - 1;
    return kRunBeforeLookups[row].find_vlc_code_2d(bits).first;
}

int read_level_vlcn(Bitstream& bits, int suffixLength)
{
    // level_prefix is the number of zeros before the first 1. A window of zeros alone counts 32
    // and is refused as well.
    const int prefix = std::countl_zero(bits.Peek());
    if (prefix > kMaxLevelPrefix) {
        error(-1, "ERROR reading Level code\n");
        Refuse();
    }
    bits.Skip(prefix + 1);
    // The suffix normally has suffixLength bits. With suffixLength 2, prefix 3 and suffix 1 the
    // result is (3 << 2) + 1 = 13.
    const int suffixSize = prefix == 14 && suffixLength == 0 ? 4 : prefix == 15 ? 12 : suffixLength;
    int levelCode = (prefix << suffixLength) + static_cast<int>(u_v(suffixSize, bits));
    // Keeps the codes contiguous: with suffixLength 0, prefix 14 reaches 14 + 15 = 29, and prefix
    // 15 then starts at 15 + 15 = 30.
    if (prefix == 15 && suffixLength == 0)
        levelCode += 15;
    return levelCode;
}

int readCoeff4x4_CAVLC(Bitstream& bits, int nC, int maxCoeff, int levels[16], int runs[16])
{
    // Cleared before anything is read, so that entries past TotalCoeff are 0 even when the block
    // turns out to be empty.
    std::fill_n(levels, 16, 0);
    std::fill_n(runs, 16, 0);
    const auto [totalCoeff, trailingOnes] = read_coeff_token(bits, nC);
    // The tables go up to 16 coefficients whatever the block kind, so a 15-coefficient AC block
    // could otherwise receive too many.
    Require(totalCoeff <= maxCoeff);
    if (totalCoeff == 0)
        return 0;

    // The stream codes the levels from the last coefficient back.
    const std::uint32_t signs = u_v(trailingOnes, bits);
    // The first sign read belongs to the last coefficient. With 5 coefficients, 3 trailing ones
    // and signs 011, levels[4] is 1 and levels[3] and levels[2] are -1.
    for (int i = 0; i < trailingOnes; ++i)
        levels[totalCoeff - 1 - i] = (signs >> (trailingOnes - 1 - i)) & 1 ? -1 : 1;

    int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
    for (int k = totalCoeff - 1 - trailingOnes; k >= 0; --k) {
        int levelCode = read_level_vlcn(bits, suffixLength);
        // After fewer than three trailing ones the next level cannot be 1 or -1, or it would have
        // been counted among them. The stream leaves those two codes out, so code 0 becomes 2 and
        // means level 2.
        if (k == totalCoeff - 1 - trailingOnes && trailingOnes < 3)
            levelCode += 2;
        levels[k] = LevelValue(levelCode);
        // This step goes before the threshold test, which shifts by suffixLength - 1. A first
        // level of 4 read with length 0 thus raises it to 1 and then, as 4 > 3, to 2. The
        // thresholds double from there: 6, 12, 24, 48.
        if (suffixLength == 0)
            suffixLength = 1;
        if (std::abs(levels[k]) > (3 << (suffixLength - 1)) && suffixLength < 6)
            ++suffixLength;
    }

    int zerosLeft = 0;
    // A full block has no room for zeros, so the stream carries no total_zeros for it.
    if (totalCoeff < maxCoeff) {
        // Chroma DC is recognised by its limit of 4 alone, so maxCoeff must be 4 for that kind and
        // for no other.
        zerosLeft = read_total_zeros(bits, totalCoeff, maxCoeff == max_coefficients(kChromaDc));
        // The shared table is made for 16 places: with one coefficient it can return 15 zeros, one
        // more than an AC block has room for.
        Require(zerosLeft <= maxCoeff - totalCoeff);
    }
    // Once no zeros are left the remaining runs are 0 and have no code. Example: 3 coefficients, 4
    // zeros and the runs 1 and 2 give runs[2] = 1, runs[1] = 2 and, from the rest, runs[0] = 1.
    for (int k = totalCoeff - 1; k > 0 && zerosLeft > 0; --k) {
        runs[k] = read_run_before(bits, zerosLeft);
        Require(runs[k] <= zerosLeft);
        zerosLeft -= runs[k];
    }
    runs[0] = zerosLeft; // the zeros that no run_before told precede the first coefficient
    return totalCoeff;
}

// Takes 1 bit when the flag is set and 4 bits otherwise, as the mode follows only a flag of 0.
int read_intra_pred_mode_cavlc(Bitstream& bits)
{
    if (u_1(bits))
        return -1;
    return static_cast<int>(u_v(3, bits));
}

// The two mappings are not interchangeable: code number 3 is pattern 0 here and pattern 2 in
// map_cbp_inter.
int map_cbp_intra(std::uint32_t codeNum)
{
    return MapCbp(kCbpIntra, codeNum);
}

int map_cbp_inter(std::uint32_t codeNum)
{
    return MapCbp(kCbpInter, codeNum);
}

} // namespace vorn::h264
