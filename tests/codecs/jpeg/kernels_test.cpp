// Each vector form of the default processor level against the plain form that defines its results, on random input;
// and the values that every level gives at the edges of its scale.
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/kernels.h"
#include "codecs/jpeg/tables/builtin_tables.h"
#include "codecs/jpeg/tables/quant_table.h"
#include "tests/support/processor_masks.h"

#include <gmock/gmock.h>

#include <cstring>

namespace vorn::jpeg {
namespace {

// Reached by 4:2:0, which gives four luma blocks and one for each chroma channel.
constexpr int kMostBlocksPerMcu = 6;
constexpr int kMcuRows = 16;
constexpr int kRowBytes = 96; // two MCUs of 16 pixels at up to 4 bytes, and room behind them
constexpr std::size_t kOffsets[] = {0, 32};

// The table that each of test::kProbeMasks chooses.
const LevelKernels* const kChosen[] = {&kPlainKernels, &kSse2Kernels, &kAvx2Kernels};
// One parameter indexes both arrays, so they must have the same length. Their order must match
// too, which SetUp checks at run time.
static_assert(std::size(kChosen) == std::size(test::kProbeMasks));

// The parameter is an index into test::kProbeMasks. GoogleTest builds a new fixture for each test,
// so each starts from the same seed and draws the same data whatever ran before it. At index 0 the
// chosen table is kPlainKernels itself, and the comparisons set the plain form against itself.
class JpegKernels : public testing::TestWithParam<int> {
protected:
    // The choice of table is compared by address before the processor is asked, so it is checked
    // even where the forms cannot run. Either a failure or a skip here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_EQ(&Vector(), kChosen[GetParam()]);
        if (!test::RunsHere(test::kProbeMasks[GetParam()].features))
            GTEST_SKIP() << "this processor does not run the " << test::kProbeMasks[GetParam()].name << " forms";
    }

    const LevelKernels& Vector() const { return KernelsFor(test::kProbeMasks[GetParam()].features); }

    // xorshift64*: enough for test data, and the same everywhere.
    std::int16_t Word(int low, int high)
    {
        // The state must never be zero: shifts and exclusive-ors of zero give zero, and every
        // later word would be the same.
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const auto value = static_cast<std::uint32_t>(m_state * 2685821657736338717ULL >> 32);
        // Both ends are included: for -5 to 5 the remainder by 11 is 0 to 10, giving -5 to 5. The
        // full 16-bit range also works, since its 65536 values are counted in 32 bits.
        return std::int16_t(low + int(value % std::uint32_t(high - low + 1)));
    }

    std::vector<std::int16_t> Words(std::size_t count, int low, int high)
    {
        std::vector<std::int16_t> words(count);
        for (std::int16_t& word : words)
            word = Word(low, high);
        return words;
    }

    std::vector<std::vector<std::uint8_t>> Rows()
    {
        std::vector<std::vector<std::uint8_t>> rows(kMcuRows, std::vector<std::uint8_t>(kRowBytes));
        for (auto& row : rows) {
            for (std::uint8_t& byte : row)
                byte = std::uint8_t(Word(0, 255));
        }
        return rows;
    }

private:
    std::uint64_t m_state = 20251229;
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Probe, JpegKernels, testing::Range(0, int(std::size(test::kProbeMasks))),
                         [](const auto& mask) { return test::kProbeMasks[mask.param].name; });

TEST_P(JpegKernels, ForwardTransformsGiveThePlainCoefficients)
{
    // Steps of 23 from 2 land exactly on 255, so both ends of the loop's range are tried.
    for (int quality = 2; quality <= 255; quality += 23) {
        const JpegEncoderQuantRecord quant =
            JpegBuildEncoderQuant(JpegScaleQuantTable(JpegBuiltinQuantTable(1), quality));
        for (const bool twelveBit : {false, true}) {
            // Both depths fill nearly the whole 16-bit range without overflow: 8-bit samples give
            // (0 - 128) * 128 = -16384 up to 127 * 128 = 16256, 12-bit ones -2048 * 8 = -16384 up
            // to 2047 * 8 = 16376.
            const int unit = twelveBit ? 8 : 128;
            const int middle = twelveBit ? 2048 : 128;
            // Odd and even counts: a form that takes blocks in pairs or larger groups has a
            // remainder to handle in some of them.
            for (const int count : {1, 2, 3, 5, 8}) {
                std::vector<std::int16_t> samples = Words(std::size_t(count) * kBlockSize, 0, 2 * middle - 1);
                for (std::int16_t& sample : samples)
                    sample = std::int16_t((sample - middle) * unit);
                std::vector<std::int16_t> plain(samples.size()), vector(samples.size());
                kPlainKernels.fdctSse({samples.data(), plain.data(), kBlockSize, count}, quant, twelveBit);
                Vector().fdctSse({samples.data(), vector.data(), kBlockSize, count}, quant, twelveBit);
                ASSERT_EQ(vector, plain) << "quality " << quality << ", 12-bit " << twelveBit << ", count " << count;
            }
        }
    }
}

TEST_P(JpegKernels, InverseTransformsGiveThePlainSamples)
{
    for (int quality = 2; quality <= 255; quality += 23) {
        const QuantTable table = JpegScaleQuantTable(JpegBuiltinQuantTable(3), quality);
        const JpegDecoderQuantRecord quant = JpegBuildDecoderQuant(table);
        for (const int count : {1, 2, 3, 5, 8}) {
            std::vector<std::int16_t> coefficients(std::size_t(count) * kBlockSize);
            for (std::size_t index = 0; index < coefficients.size(); ++index) {
                // Keeps each coefficient times its quantiser within 2047 either way: an entry of
                // 16 allows 127, and 127 * 16 = 2032. An entry above 2047 allows only zero, and an
                // entry of zero would divide by zero.
                const int limit = 2047 / int(table[index % kBlockSize]);
                coefficients[index] = Word(-limit, limit);
            }
            std::vector<std::int16_t> plain(coefficients.size()), vector(coefficients.size());
            kPlainKernels.idctSse({coefficients.data(), plain.data(), kBlockSize, count}, quant);
            Vector().idctSse({coefficients.data(), vector.data(), kBlockSize, count}, quant);
            ASSERT_EQ(vector, plain) << "quality " << quality << ", count " << count;
        }
    }
}

TEST_P(JpegKernels, ConvertersGiveThePlainBlocks)
{
    // Lists the same four sets in the same order for whichever table is passed, so one index picks
    // matching plain and vector sets.
    const auto sets = [](const LevelKernels& kernels) {
        return std::vector<const BySampling<RowsToBlocks>*>{&kernels.bgrToYccMmx, &kernels.bgrxToYccMmx,
                                                            &kernels.yuy2ToYcc, &kernels.uyvyToYcc};
    };
    for (int round = 0; round < 20; ++round) {
        const auto rows = Rows();
        std::vector<const std::uint8_t*> pointers;
        for (const auto& row : rows)
            pointers.push_back(row.data());
        for (std::size_t set = 0; set < sets(kPlainKernels).size(); ++set) {
            const BySampling<RowsToBlocks>& plainSet = *sets(kPlainKernels)[set];
            const BySampling<RowsToBlocks>& vectorSet = *sets(Vector())[set];
            for (const auto member : {&BySampling<RowsToBlocks>::ycc444, &BySampling<RowsToBlocks>::ycc422,
                                      &BySampling<RowsToBlocks>::ycc420}) {
                for (const std::size_t offset : kOffsets) {
                    // Both buffers start with the same non-zero pattern and are compared whole. A
                    // sampling that fills fewer than six blocks, such as 4:4:4 with three, must
                    // therefore leave the same words untouched in both.
                    std::vector<std::int16_t> plain(kMostBlocksPerMcu * kBlockSize, 0x5A5A);
                    std::vector<std::int16_t> vector = plain;
                    (plainSet.*member)(pointers.data(), offset, plain.data());
                    (vectorSet.*member)(pointers.data(), offset, vector.data());
                    ASSERT_EQ(vector, plain) << "set " << set << ", offset " << offset;
                }
            }
        }
    }
}

TEST_P(JpegKernels, ColourConvertersGiveThePlainRows)
{
    const JpegState state;
    for (int round = 0; round < 20; ++round) {
        // Blocks span the whole 16-bit range, so results that do not fit a byte must be brought
        // into range the same way by both forms.
        const std::vector<std::int16_t> blocks = Words(kMostBlocksPerMcu * kBlockSize, INT16_MIN, INT16_MAX);
        for (const auto member : {&BySampling<BlocksToRows>::ycc444, &BySampling<BlocksToRows>::ycc422,
                                  &BySampling<BlocksToRows>::ycc420}) {
            for (const std::size_t offset : kOffsets) {
                auto plain = Rows();
                // A copy, not a second call of Rows(), which would draw other bytes. As both start
                // equal, a byte written outside the area that the plain form fills shows up as a
                // difference.
                auto vector = plain;
                std::vector<std::uint8_t*> plainRows, vectorRows;
                for (int y = 0; y < kMcuRows; ++y) {
                    plainRows.push_back(plain[y].data());
                    vectorRows.push_back(vector[y].data());
                }
                (kPlainKernels.yccToRowsMmx.*member)(state, blocks.data(), plainRows.data(), offset);
                (Vector().yccToRowsMmx.*member)(state, blocks.data(), vectorRows.data(), offset);
                ASSERT_EQ(vector, plain) << "offset " << offset;
            }
        }
    }
}

// The values that the transforms and converters give at the edges of their scales, at every processor level: the
// plain form of each level and its vector forms.
struct ForwardForm {
    const char* name;
    ForwardDct transform;
};

std::vector<ForwardForm> ForwardForms()
{
    std::vector<ForwardForm> forms = {
        {"scalar", JpegFdctScalar}, {"MMX", JpegFdctMmx}, {"SSE", JpegFdctSse}, {"SSE2 vectors", kSse2Kernels.fdctSse}};
    // The AVX2 forms join only where the processor runs them, as their instructions would fault
    // elsewhere. The forms above are listed without a check; SSE2 belongs to the base instruction
    // set of x86-64.
    if (test::RunsHere(kSse2Forms | kAvx2Forms))
        forms.push_back({"AVX2 vectors", kAvx2Kernels.fdctSse});
    return forms;
}

// Destinations on each side of a 32-byte boundary, counts below the gap to it, at it and across whole chunks.
TEST(JpegCopyBytes, CopiesExactlyTheCountWhereverTheDestinationLies)
{
    std::vector<std::uint8_t> source(200);
    // As 7 is odd, the 200 bytes all differ, so a byte taken from the wrong place is noticed. None
    // of them is 0xEE (that would first come at i = 253), so a byte left uncopied cannot pass for
    // a copied one.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // With the target aligned to 32, these offsets lie 0, 31 and 1 bytes before the next boundary.
    // The furthest copy ends at 31 + 160 = 191, which leaves untouched bytes behind it to check.
    for (const std::size_t offset : {0, 1, 31})
        for (const std::uint32_t count : {0U, 1U, 31U, 32U, 33U, 95U, 160U}) {
            alignas(32) std::uint8_t target[256];
            std::memset(target, 0xEE, sizeof target);
            JpegCopyBytesMmx(target + offset, source.data(), count);
            for (std::size_t i = 0; i < sizeof target; ++i) {
                // The whole target is checked, before and behind the copy as well; with a count of
                // 0 every byte must still be 0xEE. The source is indexed only when this is true,
                // since i - offset would wrap below the offset.
                const bool copied = i >= offset && i < offset + count;
                ASSERT_EQ(target[i], copied ? source[i - offset] : 0xEE) << offset << ' ' << count << ' ' << i;
            }
        }
}

TEST(JpegKernelValues, FlatBlocksGiveTheDcOfTheirScaleAtEveryLevel)
{
    // At 8 bits the DC is the sample over 16, then over the quantiser: -16384 / 16 = -1024, and
    // 16256 / 16 / 16 = 63.5, which must round to 64. At 12 bits the first division is absent, so
    // -16384 stays as it is with a quantiser of 1 and gives -1024 with 16.
    const struct {
        int sample; // every input of the block
        int quantiser;
        bool twelveBit;
        int dc;
    } kCases[] = {
        {-16384, 1, false, -1024}, {16256, 1, false, 1016},   {-16384, 16, false, -64},
        {16256, 16, false, 64},    {-16384, 1, true, -16384}, {-16384, 16, true, -1024},
    };
    for (const ForwardForm& form : ForwardForms()) {
        for (const auto& row : kCases) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << row.sample << " over " << row.quantiser
                                            << (row.twelveBit ? " at 12 bits" : ""));
            QuantTable table;
            table.fill(std::uint32_t(row.quantiser));
            std::vector<std::int16_t> samples(kBlockSize, std::int16_t(row.sample));
            // Starts non-zero, so the zeros expected behind the DC must have been written by the
            // transform.
            std::vector<std::int16_t> coefficients(kBlockSize, 0x5A5A);
            form.transform({samples.data(), coefficients.data(), kBlockSize, 1}, JpegBuildEncoderQuant(table),
                           row.twelveBit);
            EXPECT_EQ(coefficients[0], row.dc);
            EXPECT_THAT(std::span(coefficients).subspan(1), testing::Each(0));
        }
    }
}

struct ConverterForm {
    const char* name;
    RowsToBlocks convert;
};

// One MCU of the pixel `bgr` in every place, three bytes a pixel or four.
std::array<std::int16_t, 6 * kBlockSize> Converted(RowsToBlocks convert, std::array<std::uint8_t, 3> bgr, int bytes)
{
    std::vector<std::vector<std::uint8_t>> rows(kMcuRows);
    std::vector<const std::uint8_t*> pointers;
    for (auto& row : rows) {
        for (int x = 0; x < 16; ++x) {
            row.insert(row.end(), bgr.begin(), bgr.end());
            // The fourth byte is neither 0 nor 255 and must not affect the result; the test of the
            // four-byte forms relies on this.
            if (bytes == 4)
                row.push_back(0x77);
        }
        // Taken only once the row is complete, because inserting may move its storage. The outer
        // vector has its final size from the start, so the rows themselves stay put.
        pointers.push_back(row.data());
    }
    std::array<std::int16_t, 6 * kBlockSize> blocks{};
    convert(pointers.data(), 0, blocks.data());
    return blocks;
}

// Each block of a 4:4:4 MCU holds one value.
void ExpectYcc(const std::array<std::int16_t, 6 * kBlockSize>& blocks, std::array<int, 3> ycc)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_THAT(std::span(blocks).subspan(std::size_t(c) * kBlockSize, kBlockSize), testing::Each(ycc[c])) << c;
}

TEST(JpegKernelValues, ColourConvertersGiveTheirOwnLumaAndChromaAtEveryLevel)
{
    // These fields are set before JpegSelectEncodeConverter picks a converter from the state;
    // below, only simdLevel changes between selections.
    JpegState state;
    state.samplingSet = kSetYcc444;
    state.pixelFormat = kPixelBgr;
    state.bytesPerPixel = 3;
    // Level 0 sums the three channels' truncated terms of the colour transform.
    state.simdLevel = kLevelScalar;
    const RowsToBlocks tables = JpegSelectEncodeConverter(state);
    // Exact scaling would give (255 - 128) * 128 = 16256 for white and -16384 for black. The
    // expected 16255 and -16382 hold this level's own truncation, so they are not interchangeable
    // with the values of the other levels.
    EXPECT_EQ(Converted(tables, {255, 255, 255}, 3)[0], 16255);
    EXPECT_EQ(Converted(tables, {0, 0, 0}, 3)[0], -16382);
    ExpectYcc(Converted(tables, {128, 128, 128}, 3), {0, 0, 0});

    // Levels 1 and 2 round by their high halves of 16-bit products.
    std::vector<ConverterForm> forms;
    for (const int level : {kLevelMmx, kLevelSse}) {
        state.simdLevel = level;
        forms.push_back({level == kLevelMmx ? "MMX, selected" : "SSE, selected", JpegSelectEncodeConverter(state)});
    }
    // Taken straight from the tables, these bypass the selection, so every form is held to the
    // same expected values as the selected ones.
    forms.push_back({"plain", kPlainKernels.bgrToYccMmx.ycc444});
    forms.push_back({"SSE2 vectors", kSse2Kernels.bgrToYccMmx.ycc444});
    if (test::RunsHere(kSse2Forms | kAvx2Forms))
        forms.push_back({"AVX2 vectors", kAvx2Kernels.bgrToYccMmx.ycc444});
    // Pixels are in B, G, R order and results in Y, Cb, Cr order, scaled by 128. Pure blue has a
    // luma near 0.114 * 255 = 29.07, and (29.07 - 128) * 128 is about -12663, against -12664 here;
    // its Cb is 127.5 * 128 = 16320.
    const struct {
        std::array<std::uint8_t, 3> bgr;
        std::array<int, 3> ycc;
    } kColours[] = {
        {{255, 255, 255}, {16253, 0, 2}},
        {{0, 0, 0}, {-16384, 0, 0}},
        {{255, 0, 0}, {-12664, 16320, -2654}},
        {{128, 128, 128}, {0, 0, 0}},
    };
    for (const ConverterForm& form : forms) {
        for (const auto& colour : kColours) {
            SCOPED_TRACE(testing::Message() << form.name << ", B " << int(colour.bgr[0]) << " G " << int(colour.bgr[1])
                                            << " R " << int(colour.bgr[2]));
            ExpectYcc(Converted(form.convert, colour.bgr, 3), colour.ycc);
        }
    }
    // The four-byte forms read the same B, G, R.
    for (const RowsToBlocks convert : {kPlainKernels.bgrxToYccMmx.ycc444, kSse2Kernels.bgrxToYccMmx.ycc444})
        ExpectYcc(Converted(convert, {255, 0, 0}, 4), {-12664, 16320, -2654});
}

// 4:2:0 chroma is the average of two rows' bytes, level-shifted and scaled with nothing lost: U 0 over U 255 is -64.
TEST(JpegKernelValues, PackedYuvAveragesTheRowsOfItsChromaAtEveryLevel)
{
    std::vector<ConverterForm> forms = {{"plain YUY2", kPlainKernels.yuy2ToYcc.ycc420},
                                        {"SSE2 YUY2", kSse2Kernels.yuy2ToYcc.ycc420},
                                        {"plain UYVY", kPlainKernels.uyvyToYcc.ycc420},
                                        {"SSE2 UYVY", kSse2Kernels.uyvyToYcc.ycc420}};
    if (test::RunsHere(kSse2Forms | kAvx2Forms)) {
        forms.push_back({"AVX2 YUY2", kAvx2Kernels.yuy2ToYcc.ycc420});
        forms.push_back({"AVX2 UYVY", kAvx2Kernels.uyvyToYcc.ycc420});
    }
    for (const ConverterForm& form : forms) {
        SCOPED_TRACE(form.name);
        // The byte order is read from the last character of the name, so a new entry's name must
        // end in 2 for YUY2 and in something else for UYVY.
        const bool yuy2 = form.name[std::strlen(form.name) - 1] == '2';
        std::vector<std::vector<std::uint8_t>> rows(kMcuRows);
        std::vector<const std::uint8_t*> pointers;
        for (int y = 0; y < kMcuRows; ++y) {
            // Each pair of rows averages to 127.5, and (127.5 - 128) * 128 = -64. Rounding the
            // average to a byte first would give 0 or -128 instead.
            const std::uint8_t u = y % 2 ? 255 : 0;
            for (int pair = 0; pair < 8; ++pair) {
                // YUY2 stores Y, U, Y, V and UYVY stores U, Y, V, Y. Only U differs from the
                // neutral 128, and eight groups of four bytes make the 16 pixels of a row.
                const std::array<std::uint8_t, 4> bytes = yuy2 ? std::array<std::uint8_t, 4>{128, u, 128, 128}
                                                               : std::array<std::uint8_t, 4>{u, 128, 128, 128};
                rows[y].insert(rows[y].end(), bytes.begin(), bytes.end());
            }
            pointers.push_back(rows[y].data());
        }
        std::array<std::int16_t, 6 * kBlockSize> blocks{};
        form.convert(pointers.data(), 0, blocks.data());
        EXPECT_THAT(std::span(blocks).first(4 * kBlockSize), testing::Each(0));
        // U and V expect different values, so chroma blocks written in the wrong order would fail
        // here and on the next line.
        EXPECT_THAT(std::span(blocks).subspan(4 * kBlockSize, kBlockSize), testing::Each(-64));
        EXPECT_THAT(std::span(blocks).subspan(5 * kBlockSize, kBlockSize), testing::Each(0));
    }
}

} // namespace
} // namespace vorn::jpeg
