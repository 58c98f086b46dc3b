/*
 * Pins down the matrix colour conversion with exact numbers: flat MCUs go through the encode
 * converter, single pixels come back through JpegMatrixYccPixel, and a decoded MCU shows where one
 * chroma sample lands. MatrixState prepares the state for both converters, and EncodeColour takes
 * the MCU size and block count from it. A flat colour averages to itself under any subsampling, so
 * the first sample of a block is enough to judge the encoder by.
 */
#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/matrix_colour.h"

#include <gtest/gtest.h>

namespace vorn::jpeg {
namespace {

// A state that codes one MCU of three-byte pixels in the matrix mode, with the plain kernels.
std::unique_ptr<JpegState> MatrixState(int samplingSet, Direction direction)
{
    std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateReset(*state, samplingSet);
    state->width = 16;
    state->height = 16;
    state->flags |= kMatrixColour;
    state->simdLevel = kLevelScalar;
    // Size, flag and kernel level are stored before the mode is set up from the state; mcuWidth,
    // mcuHeight and blocksPerMcu are read only after this call.
    JpegSetupCodingMode(*state, direction);
    return state;
}

struct Mcu {
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<std::int16_t> blocks;
};

// Encodes an MCU of one colour and gives its blocks: Y blocks, then Cb, then Cr.
std::vector<std::int16_t> EncodeColour(int samplingSet, BgrPixel colour)
{
    const std::unique_ptr<JpegState> state = MatrixState(samplingSet, Direction::Encode);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < state->mcuWidth; ++x)
        row.insert(row.end(), {colour.blue, colour.green, colour.red});
    // One buffer stands in for every row, since the colour is flat, so it has to stay alive and
    // unchanged until the converter has run.
    const std::vector<const std::uint8_t*> rows(state->mcuHeight, row.data());
    std::vector<std::int16_t> blocks(state->blocksPerMcu * kBlockSize);
    JpegSelectEncodeConverter (*state)(rows.data(), 0, blocks.data());
    return blocks;
}

TEST(JpegMatrixColour, EncodesWithItsOwnWeightsAndClampsTheChroma)
{
    constexpr BgrPixel kWhite{255, 255, 255}, kBlack{0, 0, 0}, kBlue{255, 0, 0};
    // From black to white Y spans 128 x 255 = 32640, which puts white at -16321 + 32640 = 16319
    // before the clamp.
    const struct {
        int samplingSet;
        BgrPixel colour;
        int y, cb, cr;
    } kCases[] = {
        {kSetYcc444, kWhite, 16256, 63, 63},       // Y clamped from 16319
        {kSetYcc444, kBlack, -16321, 63, 63},      // no lower clamp
        {kSetYcc444, kBlue, -15301, 16384, -6790}, // Pcb = 165750 passes its limit
        {kSetYcc422, kBlue, -15301, 16384, -6790}, // so does a pair's sum
        {kSetYcc420, kBlue, -15301, 16384, -6790}, // and a square's
        {kSetYcc420, {40, 200, 90}, 1751, -8935, -11380},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.samplingSet << ": " << int{row.colour.blue} << ' '
                                        << int{row.colour.green} << ' ' << int{row.colour.red});
        const std::vector<std::int16_t> blocks = EncodeColour(row.samplingSet, row.colour);
        // Counted from the end because the number of Y blocks varies: 4:4:4 gives 192 values with
        // Cb at 64, 4:2:0 gives 384 with Cb at 256.
        const std::size_t chroma = blocks.size() - 2 * kBlockSize;
        EXPECT_EQ(blocks[0], row.y);
        EXPECT_EQ(blocks[chroma], row.cb);
        EXPECT_EQ(blocks[chroma + kBlockSize], row.cr);
    }
}

TEST(JpegMatrixColour, DecodingUndoesEncoding)
{
    // The encoder's samples are half the scale of what the inverse transform delivers.
    for (const BgrPixel colour : {BgrPixel{128, 128, 128}, BgrPixel{40, 200, 90}, BgrPixel{200, 30, 160},
                                  BgrPixel{20, 20, 20}, BgrPixel{230, 240, 220}}) {
        const std::vector<std::int16_t> blocks = EncodeColour(kSetYcc444, colour);
        // The doubled sample must still fit 16 bits: -11380 becomes -22760, but a chroma at the
        // limit of 16384 would become 32768 and wrap, so no colour in the list is that saturated.
        const auto twice = [](int sample) { return static_cast<std::int16_t>(2 * sample); };
        const BgrPixel back = JpegMatrixYccPixel(twice(blocks[0]), twice(blocks[64]), twice(blocks[128]));
        EXPECT_NEAR(back.blue, colour.blue, 3);
        EXPECT_NEAR(back.green, colour.green, 3);
        EXPECT_NEAR(back.red, colour.red, 3);
    }
    EXPECT_EQ(JpegMatrixYccPixel(0, 0, 0), (BgrPixel{128, 128, 128})); // B' = G' = R' = 8224
    const auto terms = [](const ChromaTerms& entry) { return std::make_tuple(entry.first, entry.second); };
    // The index wraps to negative chroma at 512. The first term climbs by (14519 - 32) / 511,
    // about 28.35 an entry, and reading 512 as -512 gives 32 - 512 x 28.35, close to the -14484
    // expected below.
    EXPECT_EQ(terms(kYccToRgb.cb[0]), std::make_tuple(32, 16));
    EXPECT_EQ(terms(kYccToRgb.cr[0]), std::make_tuple(16, 32));
    EXPECT_EQ(terms(kYccToRgb.cb[511]), std::make_tuple(14519, -2797));
    EXPECT_EQ(terms(kYccToRgb.cb[512]), std::make_tuple(-14484, 2835));
    // Both ends are clamped, to 0 and to 16320 = 64 x 255. At 64 steps a level, the 8224 of
    // mid-grey is 128.5 and comes out as 128.
    EXPECT_EQ(JpegMatrixToBgr(-5, 20000, 16320), JpegMatrixToBgr(0, 16320, 16320));
    EXPECT_EQ(JpegMatrixToBgr(16320, 16320, 16320), (BgrPixel{255, 255, 255}));
}

TEST(JpegMatrixColour, RepeatsChromaOverTheSquareItCoversInEveryPixelSize)
{
    const std::unique_ptr<JpegState> state = MatrixState(kSetYcc420, Direction::Decode);
    ASSERT_EQ(std::tie(state->mcuWidth, state->mcuHeight), std::make_tuple(16, 16));
    std::vector<std::int16_t> blocks(6 * kBlockSize, 0);
    blocks[4 * kBlockSize + 9] = 60 * 256; // Cb of the square at (2, 2), that is of pixels 2 and 3 in rows 2 and 3
    // Taken from the single-pixel function, so this test is about where the chroma goes and not
    // about its arithmetic.
    const BgrPixel tinted = JpegMatrixYccPixel(0, 60 * 256, 0);
    const BgrPixel grey{128, 128, 128};

    // Two-byte grey is 5-5-5, low byte first: 128 >> 3 = 16 in each field makes 0x4210. One-byte
    // grey is 3-3-2: 128 - 16 = 112 gives 3, 3 and 1, hence 0x6D.
    const struct {
        int bytesPerPixel;
        std::vector<std::uint8_t> firstRow, thirdRow; // the first pixels' bytes
    } kCases[] = {
        {3,
         {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
         {128, 128, 128, 128, 128, 128, tinted.blue, tinted.green, tinted.red, tinted.blue, tinted.green, tinted.red}},
        {4, {128, 128, 128, 0, 128, 128, 128, 0}, {128, 128, 128, 0, 128, 128, 128, 0}},
        {2, {0x10, 0x42, 0x10, 0x42}, {0x10, 0x42, 0x10, 0x42}},
        {1, {0x6D}, {0x6D}},              // dithered by -16 at (0, 0)
        {kPackedNibbles, {0x0F}, {0x0F}}, // above 0 and not 128, then above 48 and not 176
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.bytesPerPixel);
        state->bytesPerPixel = row.bytesPerPixel;
        // 64 bytes hold 16 pixels of the widest format, four bytes each.
        std::vector<std::vector<std::uint8_t>> pixels(16, std::vector<std::uint8_t>(64));
        std::vector<std::uint8_t*> rows;
        for (std::vector<std::uint8_t>& pixelRow : pixels)
            rows.push_back(pixelRow.data());
        JpegMatrixYccToRows(*state, blocks.data(), rows.data(), 0);
        EXPECT_EQ(std::vector(pixels[0].begin(), pixels[0].begin() + row.firstRow.size()), row.firstRow);
        EXPECT_EQ(std::vector(pixels[2].begin(), pixels[2].begin() + row.thirdRow.size()), row.thirdRow);
        if (row.bytesPerPixel == 3) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // Halving finds the chroma square: 2 and 3 give 1, while 1 gives 0 and 4 gives
                    // 2.
                    const BgrPixel expected = (x / 2 == 1 && y / 2 == 1) ? tinted : grey;
                    EXPECT_EQ(pixels[y][3 * x], expected.blue) << x << ',' << y;
                }
            }
        }
    }
}

} // namespace
} // namespace vorn::jpeg
