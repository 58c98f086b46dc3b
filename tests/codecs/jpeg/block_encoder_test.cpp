#include "codecs/jpeg/encoder/block_encoder.h"
#include "codecs/jpeg/tables/builtin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace vorn::jpeg {
namespace {

struct Coded {
    std::vector<std::uint8_t> bytes; // whole bytes, then the byte of the pending bits
    unsigned pendingBits;
    int predictor;

    bool operator==(const Coded&) const = default;
};

// Codes the blocks in turn with the luminance tables of T.81, Annex K, from a predictor of 0.
template <class Coefficient>
Coded Encode(const std::vector<std::array<Coefficient, kBlockSize>>& blocks)
{
    const JpegTableSet tables = JpegGetDefaultSamplingSet(0);
    const EncoderCodes dc = JpegBuildEncoderCodes(*tables.dc, HuffmanClass::Dc);
    const EncoderCodes ac = JpegBuildEncoderCodes(*tables.ac, HuffmanClass::Ac);
    std::vector<std::uint8_t> buffer(blocks.size() * kBlockSize * 4 + 8);
    BitPacker bits{buffer.data()};
    int predictor = 0;
    for (const auto& block : blocks) {
        if constexpr (sizeof(Coefficient) == 2)
            JpegEncodeBlock16(bits, block.data(), predictor, dc, ac);
        else
            JpegEncodeBlock32(bits, block.data(), predictor, dc, ac);
    }
    buffer.resize(static_cast<std::size_t>(bits.cursor - buffer.data()) + 1);
    buffer.back() &= static_cast<std::uint8_t>(0xFF00 >> bits.bitCount);
    return {buffer, bits.bitCount, predictor};
}

using Block16 = std::array<std::int16_t, kBlockSize>;

// Worked by hand from tables K.3 and K.5: an empty block is DC category 0 ("00") and EOB ("1010"); DC 5 is category 3
// ("100") with the bits 101, and -1 at the first AC place is symbol 0x01 ("00") with the bit 0, then EOB.
TEST(JpegEncodeBlock, CodesTheBitsOfTheStandardTables)
{
    Block16 empty{};
    Block16 small{};
    small[0] = 5;
    small[1] = -1;
    EXPECT_EQ(Encode<std::int16_t>({empty}), (Coded{{0b0010'1000}, 6, 0}));
    EXPECT_EQ(Encode<std::int16_t>({small}), (Coded{{0b1001'0100, 0b0101'0000}, 5, 5}));
}

// Long zero runs (ZRL), the last coefficient set (no EOB), and the largest values that the tables code at 8-bit
// precision: category 10 for AC coefficients and 11 for DC differences.
TEST(JpegEncodeBlock, CodesA32BitBlockAsThe16BitOne)
{
    std::mt19937 random(7);
    std::vector<Block16> narrow(200);
    for (std::size_t n = 0; n < narrow.size(); ++n) {
        Block16& block = narrow[n];
        const int density = static_cast<int>(n % 5); // from a single coefficient to every other one
        for (int k = 0; k < kBlockSize; ++k)
            if (k == 0 || random() % 64 < unsigned(1 + density * 8))
                block[k] = static_cast<std::int16_t>(static_cast<int>(random() % 2047) - 1023);
        if (n % 7 == 0)
            block[kBlockSize - 1] = n % 2 ? 1023 : -1023;
    }
    std::vector<std::array<std::int32_t, kBlockSize>> wide(narrow.size());
    for (std::size_t n = 0; n < narrow.size(); ++n)
        std::copy(narrow[n].begin(), narrow[n].end(), wide[n].begin());
    EXPECT_EQ(Encode(wide), Encode(narrow));
}

} // namespace
} // namespace vorn::jpeg
