// Huffman decoding of one block or one lossless difference (T.81, F.2.2 and G.2). The bit reader keeps a zero tail
// behind the data, so the loops test nothing but the codes; an overrun shows in the reader afterwards.
#pragma once

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/scan.h"
#include "codecs/jpeg/io/bit_reader.h"
#include "codecs/jpeg/tables/block.h"
#include "codecs/jpeg/tables/huffman_table.h"

namespace vorn::jpeg {

// The entry of the code that the next bits begin, without taking them: kBadCode for bits that begin no code. The
// buffer holds enough bits afterwards for the code and its extra bits together.
template <HuffmanClass kKind>
inline LookupEntry JpegPeekSymbol(BitUnpacker& bits, const DecoderLookup& lookup)
{
    constexpr int kLookahead = LookaheadBits(kKind);
    constexpr int kRestBits = kMaxCodeLength - kLookahead;
    bits.Fill();
    LookupEntry entry = lookup[bits.Peek(kLookahead)];
    if (entry.block != 0) [[unlikely]] {
        const std::size_t index = (std::size_t{1} << kLookahead) + ((std::size_t{entry.block} - 1) << kRestBits) +
                                  (bits.Peek(kMaxCodeLength) & ((1u << kRestBits) - 1));
        entry = lookup[index];
    }
    Require(entry.totalLength != 0, kBadCode);
    return entry;
}

template <HuffmanClass kKind>
inline LookupEntry JpegDecodeSymbol(BitUnpacker& bits, const DecoderLookup& lookup)
{
    const LookupEntry entry = JpegPeekSymbol<kKind>(bits, lookup);
    bits.Drop(entry.totalLength - entry.extraBits);
    return entry;
}

// T.81, F.12: the value of `size` extra bits.
inline int JpegExtend(std::uint32_t bits, int size)
{
    const int value = static_cast<int>(bits);
    const int half = 1 << size >> 1;
    return value < half ? value - (1 << size) + 1 : value;
}

// Takes a code with its extra bits, in one step, and gives the value that they stand for.
inline int JpegTakeCoded(BitUnpacker& bits, const LookupEntry& entry)
{
    const std::uint32_t word = bits.Peek(entry.totalLength);
    bits.Drop(entry.totalLength);
    return JpegExtend(word & ((1u << entry.extraBits) - 1), entry.extraBits);
}

inline int JpegDecodeDifference(BitUnpacker& bits, const DecoderLookup& lookup)
{
    const LookupEntry entry = JpegPeekSymbol<HuffmanClass::Dc>(bits, lookup);
    const int difference = JpegTakeCoded(bits, entry);
    // Category 16 has one difference and no extra bits (T.81, H.1.2.2).
    return entry.symbol == kMaxCategory ? 1 << 15 : difference;
}

// Adds the next DC difference to the predictor in the 16 bits that a coefficient holds, so that the coefficients are
// those of a predictor of any width, and no run of large differences that a hostile stream sends can overflow it.
inline int JpegAddDcDifference(int& predictor, int difference)
{
    predictor = static_cast<std::int16_t>(static_cast<std::uint16_t>(predictor + difference));
    return predictor;
}

// A block of a sequential scan into zeroed coefficients.
inline void JpegDecodeBlockBaseline(BitUnpacker& bits, std::int16_t* block, int& predictor, const DecoderLookup& dc,
                                    const DecoderLookup& ac)
{
    block[0] = static_cast<std::int16_t>(JpegAddDcDifference(predictor, JpegDecodeDifference(bits, dc)));
    for (int k = 1; k <= kLastCoefficient; ++k) {
        const LookupEntry entry = JpegPeekSymbol<HuffmanClass::Ac>(bits, ac);
        const int run = entry.symbol >> 4;
        const int value = JpegTakeCoded(bits, entry);
        if (entry.extraBits == 0 && run != kMaxZeroRun)
            return;
        k += run;
        Require(k <= kLastCoefficient, kBadCode);
        block[k] = static_cast<std::int16_t>(value);
    }
}

// The scans of a progressive frame (T.81, G.1.2). `eobRun` counts the blocks that an end-of-band run still covers.
// A first scan codes the DC, with `dc`, or a band of the AC, with `ac`; a refinement scan one more bit of either, the
// AC's with `ac`. The table that the scan does not use may be null.
void JpegDecodeFirstScanBlock(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& predictor, int& eobRun,
                              const DecoderLookup* dc, const DecoderLookup* ac);
void JpegDecodeRefineScanBlock(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& eobRun,
                               const DecoderLookup* ac);

} // namespace vorn::jpeg
