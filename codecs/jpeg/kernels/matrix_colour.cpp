/*
 * Converts the MCUs of the matrix colour mode to pixels. JpegMatrixYccToRows finds the three
 * samples behind each pixel through a ComponentWalk, and JpegMatrixYccPixel adds table terms for
 * chroma to the luma. JpegMatrixToBgr then clamps the sums and applies the matrix, and the
 * finished pixel is packed into its row.
 */
#include "codecs/jpeg/kernels/matrix_colour.h"

#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/pixel_packing.h"

namespace vorn::jpeg {
namespace {

constexpr int kMatrixColourComponents = 3;
constexpr int kTopSixtyFourths = 16320; // 255 levels
constexpr int kMatrixShift = 19;        // 13 bits of the matrix's scale and 6 of the samples'

// Rows give the output B, G, R; columns weigh B', G', R'. The scale is 8192.
constexpr int kMatrix[3][3] = {
    {7151, 897, 145},
    {394, 7067, 731},
    {1067, 2841, 4284},
};

constexpr JpegYccToRgbTables MakeTables()
{
    JpegYccToRgbTables tables{};
    for (int index = 0; index < 1024; ++index) {
        const double c = index >= 512 ? index - 1024 : index;
        const auto term = [c](double factor, double rounding) {
            // One step of c is a quarter level, or 16/64. Index 4 gives the blue term 1.772 * 64 +
            // 32 = 145.4, stored as 145. The two green terms carry 16 each, so their sum also has
            // a rounding of 32.
            return static_cast<std::int16_t>(factor * c * 16 + rounding);
        };
        tables.cb[index] = {term(1.772, 32), term(-0.344136, 16)};
        tables.cr[index] = {term(-0.714136, 16), term(1.402, 32)};
    }
    return tables;
}

// The samples of one component, each repeated over the pixels that it covers in the MCU.
struct ComponentWalk {
    const std::int16_t* blocks;
    int hSamp;
    int repeatX;
    int repeatY;

    std::int16_t At(int x, int y) const
    {
        const int sx = x / repeatX;
        const int sy = y / repeatY;
        // In a component two blocks wide with no repeats, pixel (10, 3) is in block 1 at row 3,
        // column 2: 64 + 24 + 2 = 90. With both repeats at 2 it is sample (5, 1) of block 0, at
        // 13.
        const int block = sy / kBlockSide * hSamp + sx / kBlockSide;
        return blocks[block * kBlockSize + sy % kBlockSide * kBlockSide + sx % kBlockSide];
    }
};

ComponentWalk WalkOf(const JpegState& state, const std::int16_t* blocks, int c)
{
    return {blocks + state.firstBlock[c] * kBlockSize, state.hSamp[c],
            std::max(1, state.mcuWidth / (kBlockSide * state.hSamp[c])),
            std::max(1, state.mcuHeight / (kBlockSide * state.vSamp[c]))};
}

} // namespace

const JpegYccToRgbTables kYccToRgb = MakeTables();

BgrPixel JpegMatrixToBgr(int blue, int green, int red)
{
    // The clamp comes before the matrix. No row of weights sums to more than 8193, and 8193 *
    // 16320 >> 19 is 255, so the result fits a byte without another clamp.
    const int prime[3] = {std::clamp(blue, 0, kTopSixtyFourths), std::clamp(green, 0, kTopSixtyFourths),
                          std::clamp(red, 0, kTopSixtyFourths)};
    const auto out = [&prime](const int(&weights)[3]) {
        return static_cast<std::uint8_t>((weights[0] * prime[0] + weights[1] * prime[1] + weights[2] * prime[2]) >>
                                         kMatrixShift);
    };
    return {out(kMatrix[0]), out(kMatrix[1]), out(kMatrix[2])};
}

BgrPixel JpegMatrixYccPixel(std::int16_t y, std::int16_t cb, std::int16_t cr)
{
    // Zero samples give 8192 + 32 = 8224 in each channel, which the matrix turns into an even grey
    // of 128.
    const int luma = LumaSixtyFourths(y);
    const ChromaTerms& blueTerms = kYccToRgb.cb[ChromaIndex(cb)];
    const ChromaTerms& redTerms = kYccToRgb.cr[ChromaIndex(cr)];
    return JpegMatrixToBgr(luma + blueTerms.first, luma + blueTerms.second + redTerms.first, luma + redTerms.second);
}

void JpegMatrixYccToRows(const JpegState& state, const std::int16_t* blocks, std::uint8_t* const* rows,
                         std::size_t offset)
{
    if (state.componentCount != kMatrixColourComponents)
        return;
    const ComponentWalk luma = WalkOf(state, blocks, 0);
    const ComponentWalk blue = WalkOf(state, blocks, 1);
    const ComponentWalk red = WalkOf(state, blocks, 2);
    for (int y = 0; y < state.mcuHeight; ++y) {
        std::uint8_t* row = rows[y] + offset;
        for (int x = 0; x < state.mcuWidth; ++x)
            JpegPutPixel(state.bytesPerPixel, row, x, y,
                         JpegMatrixYccPixel(luma.At(x, y), blue.At(x, y), red.At(x, y)));
    }
}

} // namespace vorn::jpeg
