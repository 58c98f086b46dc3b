#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/kernels.h"
#include "codecs/jpeg/kernels/line_average.h"
#include "codecs/jpeg/platform/processor.h"
#include "tests/support/processor_masks.h"

#include <cmath>

#include <gmock/gmock.h>

#include <functional>
#include <random>

namespace vorn::jpeg {
namespace {

// The vector forms of the inverse transform and of the YCbCr converters give the plain forms' bits.
TEST(JpegDecodeKernels, VectorFormsMatchThePlainOnes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coefficient(-1024, 1023);
    std::uniform_int_distribution<int> sample(INT16_MIN, INT16_MAX);
    std::vector<const LevelKernels*> forms;
    for (const test::ProbeMask& mask : test::kProbeMasks)
        if (test::RunsHere(mask.features))
            forms.push_back(&KernelsFor(mask.features));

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

// The 8-bit transforms of the three levels round differently but agree to within two levels of a pixel, also for
// negative coefficients, whose products the level-1 form must keep in 32 bits.
TEST(JpegDecodeKernels, TheLevelsTransformsAgreeWithinTheirRounding)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coefficient(-60, 60);
    QuantTable steps;
    for (std::uint32_t& step : steps)
        step = 1 + random() % 12;
    const JpegDecoderQuantRecord quant = JpegBuildDecoderQuant(steps);
    int worst[2] = {};
    for (int trial = 0; trial < 200; ++trial) {
        alignas(32) std::int16_t coefficients[kBlockSize] = {};
        for (int k = 0; k < 1 + trial % 20; ++k)
            coefficients[k] = static_cast<std::int16_t>(coefficient(random));
        alignas(32) std::int16_t scalar[kBlockSize], mmx[kBlockSize], sse[kBlockSize];
        JpegIdctScalar({coefficients, scalar, kBlockSize, 1}, quant);
        JpegIdctMmx({coefficients, mmx, kBlockSize, 1}, quant);
        JpegIdctSse({coefficients, sse, kBlockSize, 1}, quant);
        for (int i = 0; i < kBlockSize; ++i) {
            worst[0] = std::max(worst[0], std::abs(mmx[i] - scalar[i]));
            worst[1] = std::max(worst[1], std::abs(sse[i] - scalar[i]));
        }
    }
    EXPECT_LE(worst[0], 2 * 256);
    EXPECT_LE(worst[1], 2 * 256);
}

constexpr int kLevels[] = {kLevelScalar, kLevelMmx, kLevelSse};

// Level 0 averages exactly; the others drop both low bits within each whole group of eight bytes, and average a
// sample that reaches past the last whole group exactly. Deep samples are averaged as samples, not bytes.
TEST(JpegDecodeKernels, FieldLinesAverageAsTheirLevelRounds)
{
    const struct {
        const char* name;
        int bitsPerPixel, width;
        std::vector<std::uint8_t> a, b, exact, grouped;
    } kCases[] = {
        {"bytes",
         8,
         9,
         {3, 3, 3, 3, 3, 3, 3, 1, 3},
         {5, 5, 5, 5, 5, 5, 5, 1, 5},
         {4, 4, 4, 4, 4, 4, 4, 1, 4},
         {3, 3, 3, 3, 3, 3, 3, 0, 4}},
        {"colour pixels", 24, 2, {7, 9, 0, 255, 254, 1}, {1, 9, 1, 255, 255, 0}, {4, 9, 0, 255, 254, 0}, {}},
        {"16-bit words",
         16,
         5,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         {1, 2, 1, 2, 1, 2, 1, 2, 2, 2}},
        // Six packed samples of 0x101 and 0x303: the last one ends in byte 8, past the first group.
        {"packed 12-bit samples",
         12,
         6,
         {0x01, 0x11, 0x10, 0x01, 0x11, 0x10, 0x01, 0x11, 0x10},
         {0x03, 0x33, 0x30, 0x03, 0x33, 0x30, 0x03, 0x33, 0x30},
         {0x02, 0x22, 0x20, 0x02, 0x22, 0x20, 0x02, 0x22, 0x20},
         {0x01, 0x12, 0x20, 0x01, 0x12, 0x20, 0x01, 0x22, 0x20}},
    };
    for (const auto& row : kCases) {
        for (const bool mmx : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (mmx ? " in groups" : " exactly"));
            std::vector<std::uint8_t> line(row.a.size());
            (mmx ? JpegAverageRowsMmx : JpegAverageRows)(line.data(), row.a.data(), row.b.data(), row.width,
                                                         row.bitsPerPixel);
            const bool grouped = mmx && !row.grouped.empty();
            EXPECT_EQ(line, grouped ? row.grouped : row.exact);
        }
    }
}

// A field's decoded lines fill the other field's lines beside them: each between two decoded lines with their
// average, one with a single decoded neighbour with a copy of it, and nothing outside the frame. Lines of nine bytes
// show the grouped average in their first eight bytes and the exact one in the ninth.
TEST(JpegDecodeKernels, FieldLinesFillTheOtherFieldBesideThem)
{
    constexpr int kWidth = 9;
    constexpr std::size_t kStride = 12;
    constexpr int kUntouched = 0xEE;
    using Line = std::pair<int, int>; // its first and last byte
    constexpr Line kNone{kUntouched, kUntouched};
    const Line first{11, 11}, second{31, 31}, third{51, 51};
    const struct {
        const char* what;
        int frameLines, field;
        bool bottomUp, mmx;
        int rows;
        std::vector<Line> picture; // every line of the frame, from the top
    } kCases[] = {
        {"first field", 6, 0, false, false, 3, {first, {21, 21}, second, {41, 41}, third, third}},
        {"first field in groups", 6, 0, false, true, 3, {first, {20, 21}, second, {40, 41}, third, third}},
        {"first field bottom-up", 6, 0, true, false, 3, {first, {21, 21}, second, {41, 41}, third, third}},
        {"second field", 6, 1, false, false, 3, {first, first, {21, 21}, second, {41, 41}, third}},
        {"second field bottom-up", 6, 1, true, true, 3, {first, first, {20, 21}, second, {40, 41}, third}},
        {"odd frame, the last line decoded", 5, 0, false, false, 2, {first, {21, 21}, second, {41, 41}, third}},
        {"second field and the line after it",
         7,
         1,
         true,
         false,
         4,
         {first, first, {21, 21}, second, {41, 41}, third, third}},
        {"fewer rows than decoded", 6, 0, false, false, 1, {first, {21, 21}, second, kNone, third, kNone}},
        {"more rows than there are neighbours",
         6,
         0,
         false,
         false,
         9,
         {first, {21, 21}, second, {41, 41}, third, third}},
        {"nothing decoded", 1, 1, false, false, 1, {kNone}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        // One guard line on either side of the frame.
        std::vector<std::uint8_t> bitmap((row.frameLines + 2) * kStride, kUntouched);
        const auto memoryLine = [&](int line) {
            return bitmap.data() + (1 + (row.bottomUp ? row.frameLines - 1 - line : line)) * kStride;
        };
        std::vector<std::uint8_t*> table;
        for (int line = row.field; line < row.frameLines; line += 2) {
            std::fill_n(memoryLine(line), kWidth, static_cast<std::uint8_t>(11 + 20 * table.size()));
            table.push_back(memoryLine(line));
        }
        const unsigned flags = (row.bottomUp ? kRowsBottomUp : 0u) | (row.field ? kRowsSecondField : 0u);
        JpegDoubleFieldLines(table, row.rows, kStride, flags, row.mmx, {kWidth, 8});

        std::vector<Line> picture;
        for (int line = 0; line < row.frameLines; ++line) {
            const std::uint8_t* bytes = memoryLine(line);
            EXPECT_TRUE(std::all_of(bytes + 1, bytes + kWidth - 1, [&](int b) { return b == bytes[0]; })) << line;
            EXPECT_TRUE(std::all_of(bytes + kWidth, bytes + kStride, [](int b) { return b == kUntouched; })) << line;
            picture.emplace_back(bytes[0], bytes[kWidth - 1]);
        }
        EXPECT_EQ(picture, row.picture);
        EXPECT_TRUE(std::all_of(bitmap.begin(), bitmap.begin() + kStride, [](int b) { return b == kUntouched; }));
        EXPECT_TRUE(std::all_of(bitmap.end() - kStride, bitmap.end(), [](int b) { return b == kUntouched; }));
    }
}

constexpr std::uint8_t kUnwritten = 0xA5; // what the destination holds before the converter runs

using Adjust = std::function<void(JpegState&)>;

// One MCU of a sampling set, each component flat at its sample, converted as the decoder would at a level: the first
// pixel's bytes.
std::vector<std::uint8_t> ConvertFlatMcu(int samplingSet, int bytesPerPixel, int level, std::array<int, 4> samples,
                                         const Adjust& adjust = {})
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateReset(*state, samplingSet);
    state->width = 16;
    state->height = 16;
    state->simdLevel = level;
    JpegSetupCodingMode(*state, Direction::Decode);
    state->bytesPerPixel = bytesPerPixel;
    if (adjust)
        adjust(*state);
    std::vector<std::int16_t> blocks(state->blocksPerMcu * kBlockSize);
    for (int c = 0; c < state->componentCount; ++c) {
        const int end = c + 1 < state->componentCount ? state->firstBlock[c + 1] : state->blocksPerMcu;
        std::fill(blocks.begin() + state->firstBlock[c] * kBlockSize, blocks.begin() + end * kBlockSize,
                  static_cast<std::int16_t>(samples[c]));
    }
    std::vector<std::uint8_t> pixels(state->mcuHeight * state->mcuWidth * 4, kUnwritten);
    std::vector<std::uint8_t*> rows;
    for (int y = 0; y < state->mcuHeight; ++y)
        rows.push_back(pixels.data() + y * state->mcuWidth * 4);
    JpegSelectDecodeConverter (*state)(*state, blocks.data(), rows.data(), 0);
    return std::vector(pixels.begin(), pixels.begin() + bytesPerPixel);
}

// Grey bytes round at level 0 and truncate above it; grey in other pixel sizes rounds at every level.
TEST(JpegDecodeKernels, GreyBytesRoundOrTruncateByLevel)
{
    for (const int level : kLevels) {
        for (const int sample : {-1, 200, -32768, 32767, -129}) {
            SCOPED_TRACE(testing::Message() << sample << " at level " << level);
            const int rounded = std::clamp((sample + 32768 + 128) / 256, 0, 255);
            const int truncated = (sample + 32768) / 256;
            const std::uint8_t grey = level == kLevelScalar ? rounded : truncated;
            EXPECT_EQ(ConvertFlatMcu(kSetGrey, 1, level, {sample}), std::vector{grey});
            EXPECT_EQ(ConvertFlatMcu(kSetGrey, 3, level, {sample}), std::vector<std::uint8_t>(3, rounded));
        }
    }
}

// The JFIF inverse by the chroma tables, in steps of 1/64, clamped at the ends.
std::vector<std::uint8_t> ByTables(int y, int cb, int cr)
{
    const auto quarters = [](int sample) {
        return ((sample >> 6) & 0x3FF) >= 512 ? ((sample >> 6) & 0x3FF) - 1024 : (sample >> 6) & 0x3FF;
    };
    const auto term = [](double factor, int c, int rounding) {
        return static_cast<int>(std::trunc(factor * c * 16 + rounding));
    };
    const int luma = (y + 32768) / 4;
    const int b = luma + term(1.772, quarters(cb), 32);
    const int g = luma + term(-0.344136, quarters(cb), 16) + term(-0.714136, quarters(cr), 16);
    const int r = luma + term(1.402, quarters(cr), 32);
    const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v >= 16384 ? 255 : v / 64); };
    return {clamp(b), clamp(g), clamp(r)};
}

// The 16-bit form: high halves of signed products, arithmetic shifts, saturation.
std::vector<std::uint8_t> ByWords(int y, int cb, int cr)
{
    const auto high = [](int a, int k) { return static_cast<int>(std::floor(a * k / 65536.0)); };
    const int luma = (y + 32768) / 4;
    const auto narrow = [](int v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::floor(v / 64.0)), 0, 255));
    };
    return {narrow(high(cb, 29028) + luma + 32), narrow(luma - (high(cb, 5638) + high(cr, 11700)) + 32),
            narrow(high(cr, 22890) + luma + 32)};
}

// Level 0 takes the tables for every YCbCr pixel; the levels above it take the 16-bit form for three-byte pixels
// of the fixed sets only, and the tables for the others. The fourth byte of a four-byte pixel is the caller's.
TEST(JpegDecodeKernels, YccPixelsFollowTheArithmeticOfTheirLevel)
{
    const std::array<int, 3> kSamples[] = {
        {0, 0, 0},
        {32767, 0, 0},
        {-32768, 0, 0},
        {0, 16384, -16384},
        {1000, -20000, 30000},
        {-5000, 12345, -7001},
        {20000, 32767, -32768},
    };
    for (const int level : kLevels) {
        for (const int samplingSet : {kSetYcc444, kSetYcc422, kSetYcc420}) {
            for (const auto& [y, cb, cr] : kSamples) {
                SCOPED_TRACE(testing::Message()
                             << y << ' ' << cb << ' ' << cr << " in set " << samplingSet << " at level " << level);
                const std::vector<std::uint8_t> tables = ByTables(y, cb, cr);
                EXPECT_EQ(ConvertFlatMcu(samplingSet, 3, level, {y, cb, cr}),
                          level == kLevelScalar ? tables : ByWords(y, cb, cr));
                std::vector<std::uint8_t> four = tables;
                four.push_back(kUnwritten);
                EXPECT_EQ(ConvertFlatMcu(samplingSet, 4, level, {y, cb, cr}), four);
            }
        }
    }
    // The two forms differ where the test cannot pass by accident.
    EXPECT_NE(ByTables(0, 0, 16384), ByWords(0, 0, 16384));
}

// A sample whose high byte is `value`, with a fraction that rounding would carry into the next value.
int WithHighByte(int value)
{
    return value * 256 - 32768 + 200;
}

std::uint8_t Level(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Components without colour transform give their samples' high bytes, unrounded. Inks stored inverted, as they are
// unless a container says otherwise, come back inverted for every output; on white each ink and the black take their
// levels off, down to 0. Adobe's YCCK gives the inverted inks C, M, Y as a colour, taken off its inverted K. The
// fourth byte of a four-byte pixel is the caller's, except where it holds K.
TEST(JpegDecodeKernels, StoredColoursAndInksTakeTheirSamplesHighBytes)
{
    const Adjust rgb = [](JpegState& state) { state.flags |= kStoredAsRgb; };
    const auto inks = [](std::uint32_t flags, std::uint32_t flags2, bool cmykOutput) {
        return [=](JpegState& state) {
            state.flags |= flags;
            state.flags2 |= flags2;
            state.cmykOutput = cmykOutput;
        };
    };
    const std::array<int, 4> stored = {WithHighByte(200), WithHighByte(100), WithHighByte(255), WithHighByte(230)};
    const std::array<int, 4> deep = {WithHighByte(10), WithHighByte(0), WithHighByte(128), WithHighByte(200)};
    const std::array<int, 4> plainInks = {WithHighByte(55), WithHighByte(155), WithHighByte(0), WithHighByte(25)};
    const std::array<int, 4> ycck = {1000, -20000, 30000, WithHighByte(200)};
    const std::vector<std::uint8_t> colour = ByTables(1000, -20000, 30000); // B, G, R
    const auto takenOff = [&](int white) {
        return std::vector<std::uint8_t>{Level(white - colour[0]), Level(white - colour[1]), Level(white - colour[2])};
    };
    const auto with = [](std::vector<std::uint8_t> bytes, int last) {
        bytes.push_back(static_cast<std::uint8_t>(last));
        return bytes;
    };
    const struct {
        const char* what;
        int samplingSet, bytesPerPixel;
        std::array<int, 4> samples;
        Adjust adjust;
        std::vector<std::uint8_t> expected;
    } kCases[] = {
        {"R, G, B", kSetYcc444, 3, {-100, 200, -32768}, rgb, {0, 128, 127}},
        {"R, G, B in four bytes", kSetYcc444, 4, {32767, -1, WithHighByte(7)}, rgb, {7, 127, 255, kUnwritten}},
        // Inks C 55, M 155, Y 0, K 25.
        {"inverted CMYK", kSetGeneral4, 3, stored, inks(0, kCmyk, false), {230, 75, 175}},
        {"inverted CMYK in four bytes", kSetGeneral4, 4, stored, inks(0, kCmyk, false), {230, 75, 175, kUnwritten}},
        {"plain CMYK", kSetGeneral4, 3, plainInks, inks(kContained, kCmyk, false), {230, 75, 175}},
        // Inks C 245, M 255, Y 127, K 55: more than white.
        {"deep CMYK", kSetGeneral4, 3, deep, inks(0, kCmyk, false), {73, 0, 0}},
        {"inverted CMYK as inks", kSetGeneral4, 4, stored, inks(0, kCmyk, true), {55, 155, 0, 25}},
        {"plain CMYK as inks", kSetGeneral4, 4, plainInks, inks(kContained, kCmyk, true), {55, 155, 0, 25}},
        {"Adobe's YCCK", kSetGeneral4, 3, ycck, inks(kAdobeSegment, kYcck, false), takenOff(200)},
        {"Adobe's YCCK with no black",
         kSetGeneral4,
         4,
         {0, 0, 0, 32767},
         inks(kAdobeSegment, kYcck, false),
         {127, 127, 127, kUnwritten}},
        {"Adobe's YCCK as inks", kSetGeneral4, 4, ycck, inks(kAdobeSegment, kYcck, true),
         with({colour[2], colour[1], colour[0]}, 55)},
        {"YCCK without Adobe's segment", kSetGeneral4, 3, ycck, inks(0, kYcck, false), colour},
    };
    for (const auto& row : kCases) {
        for (const int level : kLevels) {
            SCOPED_TRACE(testing::Message() << row.what << " at level " << level);
            EXPECT_EQ(ConvertFlatMcu(row.samplingSet, row.bytesPerPixel, level, row.samples, row.adjust), row.expected);
        }
    }
}

} // namespace
} // namespace vorn::jpeg
