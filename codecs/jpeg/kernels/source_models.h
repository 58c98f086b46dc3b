// The plain converters from the caller's pixels to an MCU: one walk over the pixels, and a model of each colour mode.
//
// A model's At<N>(row, x) gives the luma of a pixel, and its share of the chroma samples that N pixels have in common.
#pragma once

#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/kernels/kernels.h"
#include "codecs/jpeg/kernels/word_colour.h"

namespace vorn::jpeg {

struct Bgr {
    int blue;
    int green;
    int red;
};

struct PixelTerms {
    int luma;
    int cb;
    int cr;
    int black = 0;
};

// Maps 0 to 255 onto -16384 to 16256, which leaves room in 16 bits for twice the value and for a
// channel less the luma.
constexpr int LevelShift(int value)
{
    return (value - kMidLevel) << kSampleShift;
}

template <int kBytes>
Bgr ReadBgr(const std::uint8_t* row, int x)
{
    if constexpr (kBytes == 1) {
        return {row[x], row[x], row[x]};
    } else if constexpr (kBytes == 2) {
        // Five bits a channel, blue lowest; bit 15 is dropped. The low three bits of each result
        // stay 0, so a full channel of 31 reads as 248, not 255.
        const int word = GetWord(row, x);
        return {word << 3 & 0xF8, word >> 2 & 0xF8, word >> 7 & 0xF8};
    } else {
        return {row[kBytes * x], row[kBytes * x + 1], row[kBytes * x + 2]};
    }
}

struct ThreeComponentModel {
    static constexpr bool kHasBlack = false;

    // The shares from At are already divided by kShared, so their sum is the finished sample.
    template <int kShared>
    static int Chroma(int shares)
    {
        return shares;
    }
};

template <int kBytes>
struct WordYccModel : ThreeComponentModel {
    static int High(int value, int weight) { return value * weight >> 16; }

    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        const auto [blue, green, red] = ReadBgr<kBytes>(row, x);
        // The weights add up to 32766, about half of 65536, so doubled channels bring luma back to
        // the scale of LevelShift. Each product rounds down: white gives 1852 + 9541 + 4860 =
        // 16253, not 16256.
        const int luma = High(2 * LevelShift(blue), kLumaFromBlue) + High(2 * LevelShift(green), kLumaFromGreen) +
                         High(2 * LevelShift(red), kLumaFromRed);
        // The weights yield half a sample. For one pixel the doubling follows the product, because
        // 2 * 18492 = 36984 would not fit the signed words of the vector form. Pure blue differs
        // from its luma by 28920: alone it gives 2 * 8160, and among four pixels 4080 each, 16320
        // in total either way.
        const auto share = [&](int channel, int weight) {
            const int difference = LevelShift(channel) - luma;
            return kShared == 1 ? 2 * High(difference, weight) : High(difference, 2 * weight / kShared);
        };
        return {luma, share(blue, kCbFromBlue), share(red, kCrFromRed)};
    }
};

template <YuvOrder kOrder>
struct PackedYuvModel : ThreeComponentModel {
    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        constexpr int kLuma = static_cast<int>(kOrder);
        // Both pixels of a pair read the same U and V. For x = 3 in Uyvy, U is byte 4, V byte 6
        // and the luma byte 7. Dividing by kShared is exact, since LevelShift gives multiples of
        // 128.
        const std::uint8_t* chroma = row + x / 2 * 4 + 1 - kLuma;
        return {LevelShift(row[2 * x + kLuma]), LevelShift(chroma[0]) / kShared, LevelShift(chroma[2]) / kShared};
    }
};

// The first component, and the fourth where there is one, has H x V blocks; the other two have one each.
template <class Model, int kH, int kV>
void JpegRowsToMcu(const std::uint8_t* const* rows, std::size_t offset, std::int16_t* blocks)
{
    constexpr int kShared = kH * kV;
    std::int16_t* const chroma = blocks + kShared * kBlockSize;
    int cb[kBlockSize] = {};
    int cr[kBlockSize] = {};
    for (int y = 0; y < kBlockSide * kV; ++y) {
        for (int x = 0; x < kBlockSide * kH; ++x) {
            const PixelTerms terms = Model::template At<kShared>(rows[y] + offset, x);
            // Luma blocks go left to right, then down. With 2 x 2 sampling, x = 9 and y = 10 fall
            // in block 3 at position 209, and add to chroma sample 5 * 8 + 4 = 44.
            const int block = y / kBlockSide * kH + x / kBlockSide;
            const int position = block * kBlockSize + y % kBlockSide * kBlockSide + x % kBlockSide;
            blocks[position] = static_cast<std::int16_t>(terms.luma);
            if constexpr (Model::kHasBlack)
                chroma[2 * kBlockSize + position] = static_cast<std::int16_t>(terms.black);
            cb[y / kV * kBlockSide + x / kH] += terms.cb;
            cr[y / kV * kBlockSide + x / kH] += terms.cr;
        }
    }
    // Chroma is narrowed only here, once all kShared pixels of each sample have been added.
    for (int i = 0; i < kBlockSize; ++i) {
        chroma[i] = static_cast<std::int16_t>(Model::template Chroma<kShared>(cb[i]));
        chroma[kBlockSize + i] = static_cast<std::int16_t>(Model::template Chroma<kShared>(cr[i]));
    }
}

template <class Model>
inline constexpr BySampling<RowsToBlocks> kRowsToMcu = {
    JpegRowsToMcu<Model, 1, 1>,
    JpegRowsToMcu<Model, 2, 1>,
    JpegRowsToMcu<Model, 2, 2>,
};

} // namespace vorn::jpeg
