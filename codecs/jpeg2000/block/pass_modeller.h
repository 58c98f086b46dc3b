// The three coding passes of ISO/IEC 15444-1 D.3: which decisions each makes, in which contexts, and what they gain.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"
#include "codecs/jpeg2000/block/kernels.h"

#include <span>

namespace vorn::j2k {

struct Neighbours;

// The symbols that a pass returns are valid until the next pass. Buffers are kept from block to block.
class J2KPassModeller {
public:
    using Symbols = std::span<const std::uint8_t>;

    explicit J2KPassModeller(const J2KBlockKernels& kernels) : m_kernels(kernels) {}

    // The planes from bit `top` down to bit `bottom` are going to be coded.
    void StartBlock(const J2KBlockJob& job, J2KSampleWords samples, int top, int bottom);
    void NextPlane();

    // The pass kernels. Raw passes do not predict signs.
    friend Symbols J2KBlockCoder_SigPass(J2KPassModeller& modeller, bool raw);
    friend Symbols J2KBlockCoder_RefPass(J2KPassModeller& modeller);
    friend Symbols J2KBlockCoder_CleanupPass(J2KPassModeller& modeller);

    // The squared error that the last pass removed, in 1/65536 of the plane's weight squared. After the final plane
    // of a reversible block no error is left.
    std::int64_t SignificanceGain(bool finalPlane) const;
    std::int64_t RefinementGain(bool finalPlane) const;

private:
    // A mask for each cell. A column of empty cells separates the stripes, and empty stripes lie above and below.
    using Bitmap = std::vector<CellMask>;

    int CellAt(int stripe, int column) const { return (stripe + 1) * m_stride + column + 1; }
    Neighbours Around(const Bitmap& bitmap, int cell) const;
    void MarkInside(J2KPoint size);
    void Slice(int top, int planes, CellMask* bitmaps) const;
    void Describe(J2KSignificanceCell& symbols, int cell, const Neighbours& significant, bool predictSigns) const;
    Symbols ListSignificance(int cells);
    std::int64_t SumOverImproved(std::span<const int> gains) const;

    const J2KBlockKernels& m_kernels;

    J2KSampleWords m_samples{};
    J2KBand m_band = kLL;
    CellMask m_seesBelow = 0;
    int m_stripes = 0;
    int m_stride = 0;
    int m_firstCell = 0;
    int m_endCell = 0;

    int m_plane = 0; // its bit in a sample word
    int m_bottomPlane = 0;
    int m_slicedDownTo = 0;
    Bitmap m_slices; // several planes
    const CellMask* m_bits = nullptr;

    Bitmap m_inside;
    Bitmap m_negative;
    Bitmap m_significant;
    Bitmap m_visited;  // by this plane's significance pass
    Bitmap m_refined;  // in an earlier plane
    Bitmap m_improved; // by the last pass

    std::vector<J2KSignificanceCell> m_significanceCells;
    std::vector<J2KRefinementCell> m_refinementCells;
    std::vector<std::uint8_t> m_symbols;
};

J2KPassModeller::Symbols J2KBlockCoder_SigPass(J2KPassModeller& modeller, bool raw);
J2KPassModeller::Symbols J2KBlockCoder_RefPass(J2KPassModeller& modeller);
J2KPassModeller::Symbols J2KBlockCoder_CleanupPass(J2KPassModeller& modeller);

} // namespace vorn::j2k
