// The inner loops of the block coder, and the data they exchange.
//
// An encoder knows every sample beforehand, so a coding pass falls into three steps without a branch per sample: the
// contexts of 64 samples at a time are worked out as bit masks, the masks are turned into a list of symbols, and the
// list is run through the arithmetic coder.
#pragma once

#include "trace/system/processor_features.h"

#include <cstddef>
#include <cstdint>

namespace vorn::j2k {

// A bit for each sample of a cell: 16 columns of a stripe, in coding order. Bit 4x + y is row y of column x.
using CellMask = std::uint64_t;
inline constexpr int kStripeHeight = 4;
inline constexpr int kCellWidth = 16;

// The contexts of ISO/IEC 15444-1 D.3. A symbol is a byte: twice the context, plus the decision.
enum J2KContext {
    kZeroContexts = 0,
    kRunContext = 9,
    kSignContexts = 10,
    kRefinementContexts = 15,
    kUniformContext = 18,
    kContextCount,
};

// What a significance or cleanup pass codes in a cell. Symbols are given as their binary digits, lowest first, and
// count from the first context of their group.
struct J2KSignificanceCell {
    CellMask coded;    // samples whose bit is coded
    CellMask signs;    // samples whose sign is coded; in a run, the first of them is coded by its position instead
    CellMask zeroRuns; // columns, all four bits, that are coded as one run of zeros
    CellMask bitSymbol[5];
    CellMask signSymbol[4];
};

struct J2KRefinementCell {
    CellMask coded;
    CellMask symbol[3];
};

// An interrupted run at the top of a column takes three symbols and a sign, and each sample below it two.
inline constexpr int kMaxSymbolsPerCell = 10 * kCellWidth;
// A list of symbols may be written beyond its end by this much.
inline constexpr int kSymbolSlack = 16;

// Rows of sample words: the sign in bit 31 and the magnitude below it. They can be read out to whole cells.
struct J2KSampleWords {
    const std::uint32_t* first;
    std::ptrdiff_t stride;
};

inline constexpr int kMaxPlanesPerSlice = 8;

// The registers of the arithmetic coder (C.2), or of the raw one (D.6), which has no `a` and `c`.
struct J2KMqRegisters {
    std::uint32_t a;
    std::uint32_t c;
    int ct;             // bits free before the next byte goes out
    std::uint32_t held; // the next byte, which a carry can still reach
    std::uint8_t* next; // where it will go
};

struct J2KBlockKernels {
    // Takes `planes` bit-planes, from bit `top` downwards, out of a stripe. Plane p goes to masks + p * planeStride.
    void (*slice)(J2KSampleWords stripe, int cells, int top, int planes, CellMask* masks, std::ptrdiff_t planeStride);
    // These two return the end of the list.
    std::uint8_t* (*listSignificance)(const J2KSignificanceCell* cells, int count, std::uint8_t* symbols);
    std::uint8_t* (*listRefinement)(const J2KRefinementCell* cells, int count, std::uint8_t* symbols);
    void (*encode)(J2KMqRegisters& coder, std::uint32_t* contexts, const std::uint8_t* symbols, std::size_t count);
};

extern const J2KBlockKernels kPlainKernels;
extern const J2KBlockKernels kAvx2Kernels;

// The fastest table that runs with the probe's answer; FastestKernels asks the probe.
const J2KBlockKernels& KernelsFor(ProcessorFeatures offered);
const J2KBlockKernels& FastestKernels();

} // namespace vorn::j2k
