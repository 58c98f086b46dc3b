#include "codecs/jpeg/core/state.h"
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

} // namespace
} // namespace vorn::jpeg
