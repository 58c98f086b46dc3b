// The colour converters of the default level over `Words` (see vector_dct.h), and the table of all its kernels. Each
// half of a vector holds eight pixels of a row; the second half is one chroma row below the first.
#pragma once

#include "codecs/jpeg/kernels/vector_dct.h"
#include "codecs/jpeg/kernels/word_colour.h"

namespace vorn::jpeg {

template <class Words>
struct Channels {
    Words blue;
    Words green;
    Words red;
};

template <class Words>
struct VectorColour {
    // Luma, and each pixel's share of the chroma samples that kShared pixels have in common.
    struct Terms {
        Words luma;
        Words cb;
        Words cr;
    };

    // For words from 0 to 255 this stays within -16384 to 16256, as in the plain LevelShift.
    static Words LevelShift(Words bytes) { return (bytes - Words::All(kMidLevel)) << kSampleShift; }

    template <int kBytes>
    struct BgrSource {
        static constexpr int kPixelSize = kBytes;

        // Takes eight pixels from each pointer, with the same weights as WordYccModel::At. Green
        // is the one channel doubled itself: 2 * 19234 = 38468 exceeds a signed word, while green
        // + green, from -32768 to 32512, just fits.
        template <int kShared>
        [[gnu::always_inline]] static Terms Load(const std::uint8_t* first, const std::uint8_t* second)
        {
            const Channels<Words> pixels = Words::template LoadBgr<kBytes>(first, second);
            const Words blue = LevelShift(pixels.blue);
            const Words green = LevelShift(pixels.green);
            const Words red = LevelShift(pixels.red);
            // Twice the weight stands for twice the channel, where that weight fits a word.
            const Words luma = blue.TimesHigh(Words::All(2 * kLumaFromBlue)) +
                               (green + green).TimesHigh(Words::All(kLumaFromGreen)) +
                               red.TimesHigh(Words::All(2 * kLumaFromRed));
            return {luma, Share<kShared>(blue - luma, kCbFromBlue), Share<kShared>(red - luma, kCrFromRed)};
        }

        template <int kShared>
        static Words Share(Words difference, int weight)
        {
            // Twice either chroma weight exceeds 32767, so a lone pixel doubles the product
            // instead. For two or four pixels the factor is the weight or half of it, which fits.
            if constexpr (kShared == 1)
                return difference.TimesHigh(Words::All(weight)) << 1;
            else
                return difference.TimesHigh(Words::All(2 * weight / kShared));
        }
    };

    template <YuvOrder kOrder>
    struct YuvSource {
        static constexpr int kPixelSize = 2;

        template <int kShared>
        [[gnu::always_inline]] static Terms Load(const std::uint8_t* first, const std::uint8_t* second)
        {
            const Words pixels = Words::Load(first, second);
            // Splits each 16-bit word into its low byte, the first in memory, and its high byte.
            // Yuy2 has luma in the low bytes, Uyvy in the high ones.
            const Words low = LevelShift((pixels << 8).ShiftRightUnsigned(8));
            const Words high = LevelShift(pixels.ShiftRightUnsigned(8));
            // The shift is 0, 1 or 2 for one, two or four pixels, which divides by kShared without
            // a remainder because the samples are multiples of 128. Chroma words alternate between
            // U and V, hence the even words for Cb and the odd ones for Cr.
            const Words chroma = (kOrder == YuvOrder::Yuy2 ? high : low) >> kShared / 2;
            return {kOrder == YuvOrder::Yuy2 ? low : high, chroma.EvenWordsTwice(), chroma.OddWordsTwice()};
        }
    };

    // Row y of the luma blocks in the given column of the MCU.
    template <int kH, class Sample>
    static Sample* LumaRow(Sample* blocks, int y, int column)
    {
        // With kH = 2, row 10 in column 1 lies in block 3, at 192 + 2 * 8 = 208.
        return blocks + (y / kBlockSide * kH + column) * kBlockSize + y % kBlockSide * kBlockSide;
    }

    template <class Source, int kH, int kV>
    static void RowsToYcc(const std::uint8_t* const* rows, std::size_t offset, std::int16_t* blocks)
    {
        // The distance in pixel rows between the two halves; 0 with a single half, where both
        // pointers name the same row. For 2 x 2 sampling and two halves it is 2: the pass at top =
        // 4 takes rows 4 and 5 in the first half, 6 and 7 in the second, and fills chroma rows 2
        // and 3.
        constexpr int kBelow = (Words::kHalves - 1) * kV;
        std::int16_t* chroma = blocks + kH * kV * kBlockSize;
        for (int top = 0; top < kBlockSide * kV; top += kV + kBelow, chroma += Words::kHalves * kBlockSide) {
            // Sums of shares for each column of blocks, started afresh for every group of kV
            // lines. With kH = 2, PairSums then joins horizontal neighbours, so each stored sample
            // holds kH * kV shares.
            Words cb[kH] = {};
            Words cr[kH] = {};
            for (int line = 0; line < kV; ++line) {
                const int y = top + line;
                const std::uint8_t* first = rows[y] + offset;
                const std::uint8_t* second = rows[y + kBelow] + offset;
                for (int column = 0; column < kH; ++column) {
                    const int at = column * kBlockSide * Source::kPixelSize;
                    const Terms terms = Source::template Load<kH * kV>(first + at, second + at);
                    terms.luma.Store(LumaRow<kH>(blocks, y, column), LumaRow<kH>(blocks, y + kBelow, column));
                    cb[column] = cb[column] + terms.cb;
                    cr[column] = cr[column] + terms.cr;
                }
            }
            (kH == 1 ? cb[0] : cb[0].PairSums(cb[kH - 1])).StoreTogether(chroma);
            (kH == 1 ? cr[0] : cr[0].PairSums(cr[kH - 1])).StoreTogether(chroma + kBlockSize);
        }
    }

    // The chroma terms of the eight pixels in the given column of the MCU.
    template <int kH>
    static Words Spread(Words terms, int column)
    {
        // A chroma row has eight samples for 8 * kH pixels. With kH = 2, column 0 repeats samples
        // 0 to 3 and column 1 samples 4 to 7, each twice in a row.
        if constexpr (kH == 1)
            return terms;
        else
            return column == 0 ? terms.InterleaveLow(terms) : terms.InterleaveHigh(terms);
    }

    template <int kH, int kV>
    static void YccToRows(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
    {
        // Steps through the rows as RowsToYcc does, so the chroma loaded for one pass serves kV
        // lines in each half.
        constexpr int kBelow = (Words::kHalves - 1) * kV;
        const std::int16_t* chroma = blocks + kH * kV * kBlockSize;
        for (int top = 0; top < kBlockSide * kV; top += kV + kBelow, chroma += Words::kHalves * kBlockSide) {
            const Words cb = Words::LoadTogether(chroma);
            const Words cr = Words::LoadTogether(chroma + kBlockSize);
            // 128 * 64 + 32 = 8224 holds both the level shift and the rounding, so luma needs only
            // its shift by 2. Zero luma and chroma give 8224 >> 6 = 128.
            const Words bias = Words::All((kMidLevel << kChannelShift) + kChannelRounding);
            const Words blue = bias + cb.TimesHigh(Words::All(kBlueFromCb));
            const Words green = bias - cb.TimesHigh(Words::All(kGreenFromCb)) - cr.TimesHigh(Words::All(kGreenFromCr));
            const Words red = bias + cr.TimesHigh(Words::All(kRedFromCr));
            for (int line = 0; line < kV; ++line) {
                const int y = top + line;
                std::uint8_t* first = rows[y] + offset;
                std::uint8_t* second = rows[y + kBelow] + offset;
                for (int column = 0; column < kH; ++column) {
                    const Words luma =
                        Words::Load(LumaRow<kH>(blocks, y, column), LumaRow<kH>(blocks, y + kBelow, column)) >> 2;
                    // The sums fit a signed word: the largest, for blue, is 8191 + 8224 + 14513 =
                    // 30928. Shifted, that is 483, so the channels passed to StoreBgr can lie
                    // outside 0 to 255.
                    const auto channel = [&](Words terms) {
                        return (luma + Spread<kH>(terms, column)) >> kChannelShift;
                    };
                    const int at = column * kBlockSide * 3;
                    Words::StoreBgr({channel(blue), channel(green), channel(red)}, first + at, second + at);
                }
            }
        }
    }

    // The order of the samplings is that of kRowsToMcu.
    template <class Source>
    static constexpr BySampling<RowsToBlocks> kRowsToYcc = {
        RowsToYcc<Source, 1, 1>,
        RowsToYcc<Source, 2, 1>,
        RowsToYcc<Source, 2, 2>,
    };

    // Filled by position, in the order of kPlainKernels. The four source tables share one type, so
    // the compiler would not notice two of them swapped.
    static constexpr LevelKernels kKernels = {
        VectorDct<Words>::Forward,
        VectorDct<Words>::Inverse,
        kRowsToYcc<BgrSource<3>>,
        kRowsToYcc<BgrSource<4>>,
        kRowsToYcc<YuvSource<YuvOrder::Yuy2>>,
        kRowsToYcc<YuvSource<YuvOrder::Uyvy>>,
        {YccToRows<1, 1>, YccToRows<2, 1>, YccToRows<2, 2>},
    };
};

} // namespace vorn::jpeg
