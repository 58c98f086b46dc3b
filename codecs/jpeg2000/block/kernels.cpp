// The plain kernels, which define what every other set has to produce.
#include "codecs/jpeg2000/block/kernels.h"

#include "codecs/jpeg2000/block/mq_encode.h"

#include <bit>

namespace vorn::j2k {
namespace {

void Slice(J2KSampleWords stripe, int cells, int top, int planes, CellMask* masks, std::ptrdiff_t planeStride)
{
    // Every sample is read, inside the block or not, so each stripe row must be readable to whole
    // cells. `planes` may be at most top + 1, or the shift count below turns negative.
    for (int cell = 0; cell < cells; ++cell) {
        const std::uint32_t* words = stripe.first + cell * kCellWidth;
        for (int plane = 0; plane < planes; ++plane) {
            CellMask mask = 0;
            // Running from the last sample to the first lets each shift move the earlier results
            // up, so row 0 of column 0 ends in bit 0, and row 1 of column 2 in bit 9.
            for (int x = kCellWidth - 1; x >= 0; --x) {
                for (int y = kStripeHeight - 1; y >= 0; --y)
                    mask = mask << 1 | (words[y * stripe.stride + x] >> (top - plane) & 1);
            }
            masks[plane * planeStride + cell] = mask;
        }
    }
}

bool Has(CellMask mask, int sample)
{
    return mask >> sample & 1;
}

template <int kDigits>
std::uint8_t SymbolOf(const CellMask (&digits)[kDigits], int sample, J2KContext group)
{
    // The lowest digit is the decision and the others count contexts from the group's first. For
    // kSignContexts with digits 1, 0, 1, 0 the symbol is 20 + 5 = 25: context 12, decision 1.
    int symbol = 2 * group;
    for (int digit = 0; digit < kDigits; ++digit)
        symbol += Has(digits[digit], sample) << digit;
    return static_cast<std::uint8_t>(symbol);
}

std::uint8_t* ListSignificance(const J2KSignificanceCell* cells, int count, std::uint8_t* symbols)
{
    for (const J2KSignificanceCell* cell = cells; cell != cells + count; ++cell) {
        for (CellMask left = cell->coded | cell->signs | cell->zeroRuns; left != 0; left &= left - 1) {
            const int sample = std::countr_zero(left);
            const int row = sample % kStripeHeight;
            // A run of zeros yields its one symbol at row 0, and its other three bits yield none.
            // A run broken at row 2 yields 19, then the row as two uniform decisions, 37 and 36,
            // then the sign.
            if (Has(cell->coded, sample)) {
                *symbols++ = SymbolOf(cell->bitSymbol, sample, kZeroContexts);
            } else if (Has(cell->signs, sample)) {
                *symbols++ = 2 * kRunContext + 1;
                *symbols++ = 2 * kUniformContext + row / 2;
                *symbols++ = 2 * kUniformContext + row % 2;
            } else if (row == 0) {
                *symbols++ = 2 * kRunContext;
            }
            if (Has(cell->signs, sample))
                *symbols++ = SymbolOf(cell->signSymbol, sample, kSignContexts);
        }
    }
    return symbols;
}

std::uint8_t* ListRefinement(const J2KRefinementCell* cells, int count, std::uint8_t* symbols)
{
    for (const J2KRefinementCell* cell = cells; cell != cells + count; ++cell) {
        for (CellMask left = cell->coded; left != 0; left &= left - 1)
            *symbols++ = SymbolOf(cell->symbol, std::countr_zero(left), kRefinementContexts);
    }
    return symbols;
}

} // namespace

const J2KBlockKernels kPlainKernels{Slice, ListSignificance, ListRefinement, J2KMq_Encode};

const J2KBlockKernels& KernelsFor(ProcessorFeatures offered)
{
    return Runs(kAvx2Forms, offered) ? kAvx2Kernels : kPlainKernels;
}

const J2KBlockKernels& FastestKernels()
{
    // A local static is initialised once, even with several threads calling, so the probe is not
    // repeated.
    static const J2KBlockKernels& fastest = KernelsFor(OfferedProcessorFeatures());
    return fastest;
}

} // namespace vorn::j2k
