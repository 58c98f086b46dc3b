/*
 * Decodes one block's part of a progressive scan into coefficients that persist from scan to scan.
 * A first scan stores values shifted up by `al`, and a refinement scan adds the bit at position
 * `al`, reading the stream according to which coefficients are already non-zero. The caller holds
 * the end-of-band run and the DC predictor between blocks, so blocks must come in coded order.
 */
#include "codecs/jpeg/decoder/entropy_decoder.h"

namespace vorn::jpeg {
namespace {

// The run of blocks that an EOBn symbol starts, this one included (T.81, G.1.2.2).
int EobRun(BitUnpacker& bits, int run)
{
    // A `run` of 3 followed by the bits 101 gives 8 + 5 = 13 blocks.
    return (1 << run) + static_cast<int>(bits.Get(run));
}

// A coefficient that is already non-zero takes one more bit of its magnitude, away from zero.
void Correct(BitUnpacker& bits, std::int16_t& coefficient, int bit)
{
    // The bit is read first, whatever the coefficient holds, to stay in step with the stream. With
    // `bit` 2, 4 becomes 6 and -4 becomes -6.
    if (bits.Get(1) != 0 && (coefficient & bit) == 0)
        coefficient = static_cast<std::int16_t>(coefficient + (coefficient >= 0 ? bit : -bit));
}

void DcFirst(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& predictor, const DecoderLookup& dc)
{
    const int value = JpegAddDcDifference(predictor, JpegDecodeDifference(bits, dc));
    // The shift is done unsigned because the value may be negative: -3 with `al` 1 is stored as
    // -6.
    block[0] = static_cast<std::int16_t>(static_cast<std::uint32_t>(value) << scan.al);
}

void DcRefine(BitUnpacker& bits, const Scan& scan, std::int16_t* block)
{
    // Setting the bit also suits negative values in two's complement: -6 with bit 1 becomes -5.
    if (bits.Get(1) != 0)
        block[0] = static_cast<std::int16_t>(block[0] | 1 << scan.al);
}

void AcFirst(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& eobRun, const DecoderLookup& ac)
{
    if (eobRun > 0) {
        --eobRun;
        return;
    }
    for (int k = scan.ss; k <= scan.se; ++k) {
        const LookupEntry entry = JpegDecodeSymbol<HuffmanClass::Ac>(bits, ac);
        const int run = entry.symbol >> 4;
        const int size = entry.symbol & 0x0F;
        if (size == 0 && run != kMaxZeroRun) {
            // This block ends here, so only the blocks after it are left to count.
            eobRun = EobRun(bits, run) - 1;
            return;
        }
        k += run;
        // Checked before the store, so that a run past the band cannot write outside it.
        Require(k <= scan.se, kBadCode);
        const int value = JpegExtend(bits.Get(size), size);
        block[k] = static_cast<std::int16_t>(static_cast<std::uint32_t>(value) << scan.al);
    }
}

void AcRefine(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& eobRun, const DecoderLookup& ac)
{
    const int bit = 1 << scan.al;
    int k = scan.ss;
    if (eobRun == 0) {
        for (; k <= scan.se; ++k) {
            const LookupEntry entry = JpegDecodeSymbol<HuffmanClass::Ac>(bits, ac);
            int zeros = entry.symbol >> 4;
            const int size = entry.symbol & 0x0F;
            int value = 0;
            if (size == 0 && zeros != kMaxZeroRun) {
                // The run still includes this block, unlike in AcFirst, because the code below
                // corrects its remaining coefficients and then counts it.
                eobRun = EobRun(bits, zeros);
                break;
            }
            if (size != 0) {
                Require(size == 1, kBadData);
                // The sign comes before the correction bits of the coefficients passed below, so
                // it must be read now.
                value = bits.Get(1) != 0 ? bit : -bit;
            }
            // Passes `zeros` coefficients that are still zero, correcting those that are not on the way.
            for (; k <= scan.se; ++k) {
                // With `zeros` 1 and coefficients 0, 5, 0, the first zero is passed, the 5 is
                // corrected and the last is where the new value goes.
                std::int16_t& coefficient = block[k];
                if (coefficient != 0) {
                    Correct(bits, coefficient, bit);
                } else if (zeros-- == 0) {
                    break;
                }
            }
            // A new value needs a place within the band, but a run of zeros without one may reach
            // its end.
            Require(k <= scan.se || value == 0, kBadCode);
            if (value != 0)
                block[k] = static_cast<std::int16_t>(value);
        }
    }
    if (eobRun > 0) {
        // Starts where the end-of-band symbol was met, or at `ss` for a block inside an earlier
        // run.
        for (; k <= scan.se; ++k) {
            if (block[k] != 0)
                Correct(bits, block[k], bit);
        }
        --eobRun;
    }
}

} // namespace

// Only the table for the chosen branch is dereferenced, so the other may be null.
void JpegDecodeFirstScanBlock(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& predictor, int& eobRun,
                              const DecoderLookup* dc, const DecoderLookup* ac)
{
    if (scan.ss == 0)
        DcFirst(bits, scan, block, predictor, *dc);
    else
        AcFirst(bits, scan, block, eobRun, *ac);
}

void JpegDecodeRefineScanBlock(BitUnpacker& bits, const Scan& scan, std::int16_t* block, int& eobRun,
                               const DecoderLookup* ac)
{
    if (scan.ss == 0)
        DcRefine(bits, scan, block);
    else
        AcRefine(bits, scan, block, eobRun, *ac);
}

} // namespace vorn::jpeg
