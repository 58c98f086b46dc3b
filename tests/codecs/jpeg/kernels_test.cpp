// Each vector form of the default processor level against the plain form that defines its results, on random input.
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/kernels.h"
#include "codecs/jpeg/tables/builtin_tables.h"
#include "codecs/jpeg/tables/quant_table.h"
#include "tests/support/processor_masks.h"

#include <gmock/gmock.h>

namespace vorn::jpeg {
namespace {

constexpr int kMostBlocksPerMcu = 6;
constexpr int kMcuRows = 16;
constexpr int kRowBytes = 96; // two MCUs of 16 pixels at up to 4 bytes, and room behind them
constexpr std::size_t kOffsets[] = {0, 32};

// The table that each of test::kProbeMasks chooses.
const LevelKernels* const kChosen[] = {&kPlainKernels, &kSse2Kernels, &kAvx2Kernels};
static_assert(std::size(kChosen) == std::size(test::kProbeMasks));

class JpegKernels : public testing::TestWithParam<int> {
protected:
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
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const auto value = static_cast<std::uint32_t>(m_state * 2685821657736338717ULL >> 32);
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

INSTANTIATE_TEST_SUITE_P(Probe, JpegKernels, testing::Range(0, int(std::size(test::kProbeMasks))),
                         [](const auto& mask) { return test::kProbeMasks[mask.param].name; });

TEST_P(JpegKernels, ForwardTransformsGiveThePlainCoefficients)
{
    for (int quality = 2; quality <= 255; quality += 23) {
        const JpegEncoderQuantRecord quant =
            JpegBuildEncoderQuant(JpegScaleQuantTable(JpegBuiltinQuantTable(1), quality));
        for (const bool twelveBit : {false, true}) {
            const int unit = twelveBit ? 8 : 128;
            const int middle = twelveBit ? 2048 : 128;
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
        const std::vector<std::int16_t> blocks = Words(kMostBlocksPerMcu * kBlockSize, INT16_MIN, INT16_MAX);
        for (const auto member : {&BySampling<BlocksToRows>::ycc444, &BySampling<BlocksToRows>::ycc422,
                                  &BySampling<BlocksToRows>::ycc420}) {
            for (const std::size_t offset : kOffsets) {
                auto plain = Rows();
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

} // namespace
} // namespace vorn::jpeg
