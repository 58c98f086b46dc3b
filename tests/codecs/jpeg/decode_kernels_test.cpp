#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/kernels.h"

#include <gmock/gmock.h>

#include <random>

namespace vorn::jpeg {
namespace {

// The vector forms of the inverse transform and of the YCbCr converters give the plain forms' bits.
TEST(JpegDecodeKernels, VectorFormsMatchThePlainOnes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coefficient(-1024, 1023);
    std::uniform_int_distribution<int> sample(INT16_MIN, INT16_MAX);
    std::vector<const LevelKernels*> forms = {&kSse2Kernels};
    if (JpegHasAvx2())
        forms.push_back(&kAvx2Kernels);

    QuantTable steps;
    for (std::uint32_t& step : steps)
        step = 1 + random() % 40;
    const JpegDecoderQuantRecord quant = JpegBuildDecoderQuant(steps);
    alignas(32) std::int16_t coefficients[4 * kBlockSize];
    for (std::int16_t& value : coefficients)
        value = static_cast<std::int16_t>(coefficient(random) / (1 + random() % 8));
    alignas(32) std::int16_t expected[4 * kBlockSize];
    kPlainKernels.idctSse({coefficients, expected, kBlockSize, 4}, quant);
    for (const LevelKernels* form : forms) {
        alignas(32) std::int16_t actual[4 * kBlockSize];
        form->idctSse({coefficients, actual, kBlockSize, 4}, quant);
        EXPECT_THAT(actual, testing::ElementsAreArray(expected));
    }

    JpegState state;
    alignas(32) std::int16_t blocks[6 * kBlockSize];
    for (std::int16_t& value : blocks)
        value = static_cast<std::int16_t>(sample(random));
    constexpr int kRowBytes = 3 * 16;
    const auto convert = [&](BlocksToRows kernel) {
        std::vector<std::uint8_t> pixels(16 * kRowBytes + 5);
        std::uint8_t* rows[16];
        for (int y = 0; y < 16; ++y)
            rows[y] = pixels.data() + y * kRowBytes;
        kernel(state, blocks, rows, 0);
        return pixels;
    };
    for (const LevelKernels* form : forms) {
        EXPECT_EQ(convert(form->yccToRowsMmx.ycc444), convert(kPlainKernels.yccToRowsMmx.ycc444));
        EXPECT_EQ(convert(form->yccToRowsMmx.ycc422), convert(kPlainKernels.yccToRowsMmx.ycc422));
        EXPECT_EQ(convert(form->yccToRowsMmx.ycc420), convert(kPlainKernels.yccToRowsMmx.ycc420));
    }
}

// T.81, A.3.3: a block of DC alone is flat. The 8-bit transforms give 256 x (s - 128), clamped at 4095 x 8 below
// the top; the 12-bit one gives 16 x (s - 2048), saturated. Products beyond 32 bits are meaningless at 8 bits.
TEST(JpegDecodeKernels, ADcBlockIsFlatAtTheLevelOfItsSamples)
{
    constexpr std::optional<int> kMeaningless;
    const struct {
        int quantiser, dc;
        std::optional<int> eightBit;
        int twelveBit;
    } kCases[] = {
        {1, 80, 2560, 160},
        {3, 26, 2496, 156},
        {16, 50, 25600, 1600},
        {1, 1024, 32760, 2048},
        {1, -1024, -32768, -2048},
        {1, 0, 0, 0},
        {255, 127, kMeaningless, 32767},
        {255, -128, kMeaningless, -32768},
    };
    const struct {
        const char* name;
        InverseDct transform;
        bool twelveBit;
    } kTransforms[] = {
        {"scalar", JpegIdctScalar, false},
        {"MMX", JpegIdctMmx, false},
        {"SSE", JpegIdctSse, false},
        {"fastest", JpegSelectInverseDct(kLevelSse, 8), false},
        {"12-bit", JpegIdctScalarZigzag, true},
    };
    for (const auto& row : kCases) {
        QuantTable steps;
        steps.fill(1);
        steps[0] = row.quantiser;
        const JpegDecoderQuantRecord quant = JpegBuildDecoderQuant(steps);
        alignas(32) std::int16_t coefficients[kBlockSize] = {static_cast<std::int16_t>(row.dc)};
        for (const auto& form : kTransforms) {
            if (!form.twelveBit && !row.eightBit)
                continue;
            alignas(32) std::int16_t samples[kBlockSize];
            form.transform({coefficients, samples, kBlockSize, 1}, quant);
            EXPECT_THAT(samples, testing::Each(form.twelveBit ? row.twelveBit : *row.eightBit))
                << form.name << ", " << row.dc << " x " << row.quantiser;
            EXPECT_EQ(coefficients[0], row.dc);
        }
    }
}

} // namespace
} // namespace vorn::jpeg
