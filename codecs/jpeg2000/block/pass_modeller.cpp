/*
 * Works out which samples each coding pass of a bit-plane codes and with which contexts, 64
 * samples at a time, and has the kernels list the symbols. StartBlock clears the bitmaps and moves
 * to the top plane, and NextPlane moves down from there. Within a plane the significance pass
 * comes before refinement and cleanup, which both skip the samples it marked in m_visited. Each
 * pass leaves the samples it improved in m_improved, so its gain has to be summed before the next
 * pass or plane. The passes also share one symbol buffer, which each overwrites.
 */
#include "codecs/jpeg2000/block/pass_modeller.h"

#include "codecs/jpeg2000/block/contexts.h"
#include "codecs/jpeg2000/block/slopes.h"

namespace vorn::j2k {
namespace {

constexpr int kSignBit = 31;
constexpr CellMask kWholeColumn = 0xF;

template <typename Element>
void GrowTo(std::vector<Element>& buffer, std::size_t size)
{
    // Buffers only grow and are not cleared, so a block may find old values in them and has to
    // write before it reads.
    if (buffer.size() < size)
        buffer.resize(size);
}

// All four bits of each column whose four bits are set.
CellMask FullColumns(CellMask cell)
{
    // The shifts bring all four rows onto the first, where only full columns leave a bit. Columns
    // are four bits apart, so the multiplication spreads each bit over its column without a carry:
    // 0xF gives 0xF, 0xB gives 0.
    return (cell & cell >> 1 & cell >> 2 & cell >> 3 & kTopRow) * kWholeColumn;
}

// The samples below the first set one of their column.
CellMask BelowFirst(CellMask cell)
{
    // A first set sample in row 1 marks rows 2 and 3, whether or not they are set themselves. One
    // in row 3 marks nothing.
    return Down(cell | Down(cell | Down(cell)));
}

} // namespace

void J2KPassModeller::StartBlock(const J2KBlockJob& job, J2KSampleWords samples, int top, int bottom)
{
    m_samples = samples;
    m_band = job.band;
    m_seesBelow = job.style & kCausal ? 0 : ~CellMask{0};
    m_stripes = static_cast<int>(J2KUtil_CeilDiv(job.region.size.y, kStripeHeight));
    // The additional cell in each stripe stays empty and keeps its last column from being a
    // neighbour of the next stripe's first. Passes run straight through it, since nothing in it is
    // inside the block.
    m_stride = static_cast<int>(J2KUtil_CeilDiv(job.region.size.x, kCellWidth)) + 1;
    m_firstCell = CellAt(0, 0);
    m_endCell = CellAt(m_stripes, 0) - 1;

    const std::size_t cells = CellAt(m_stripes + 1, 0);
    for (Bitmap* bitmap : {&m_inside, &m_negative, &m_significant, &m_visited, &m_refined, &m_improved})
        bitmap->assign(cells, 0);
    GrowTo(m_slices, cells * kMaxPlanesPerSlice);
    GrowTo(m_significanceCells, cells);
    GrowTo(m_refinementCells, cells);
    GrowTo(m_symbols, cells * kMaxSymbolsPerCell + kSymbolSlack);

    MarkInside(job.region.size);
    Slice(kSignBit, 1, m_negative.data());
    // Starting one above the top plane, with nothing sliced below that, makes the NextPlane call
    // at the end step to `top` and slice at once.
    m_plane = top + 1;
    m_slicedDownTo = m_plane;
    m_bottomPlane = bottom;
    NextPlane();
}

void J2KPassModeller::MarkInside(J2KPoint size)
{
    for (int stripe = 0; stripe < m_stripes; ++stripe) {
        const Coord rowsOutside = std::max<Coord>((stripe + 1) * kStripeHeight - size.y, 0);
        for (int column = 0; column < m_stride - 1; ++column) {
            const Coord columnsOutside = std::max<Coord>((column + 1) * kCellWidth - size.x, 0);
            // The product repeats the rows inside the block in each column inside it. For a block
            // of 18 by 6, the second cell of the second stripe has 2 rows and 14 columns outside,
            // so 0x3 * 0x11 gives 0x33.
            m_inside[CellAt(stripe, column)] =
                (kWholeColumn >> rowsOutside) * (kTopRow >> kStripeHeight * columnsOutside);
        }
    }
}

void J2KPassModeller::Slice(int top, int planes, CellMask* bitmaps) const
{
    for (int stripe = 0; stripe < m_stripes; ++stripe) {
        const J2KSampleWords rows{m_samples.first + stripe * kStripeHeight * m_samples.stride, m_samples.stride};
        // Planes lie a whole bitmap apart, which is the step that NextPlane takes from one to the
        // next.
        m_kernels.slice(rows, m_stride - 1, top, planes, bitmaps + CellAt(stripe, 0), std::ssize(m_inside));
    }
}

void J2KPassModeller::NextPlane()
{
    // Most planes only need the pointer moved. From plane 10 down to 0, the first slice takes
    // planes 10 to 3, and the next, made at plane 2, takes the remaining 3.
    if (--m_plane >= m_slicedDownTo) {
        m_bits += m_inside.size();
        return;
    }
    const int planes = std::min(m_plane - m_bottomPlane + 1, kMaxPlanesPerSlice);
    Slice(m_plane, planes, m_slices.data());
    m_slicedDownTo = m_plane - planes + 1;
    m_bits = m_slices.data();
}

// Cells are updated in coding order, so a cell sees those before it as they are after this pass.
inline Neighbours J2KPassModeller::Around(const Bitmap& bitmap, int cell) const
{
    return {&bitmap[cell], m_stride, m_seesBelow};
}

inline void J2KPassModeller::Describe(J2KSignificanceCell& symbols, int cell, const Neighbours& significant,
                                      bool predictSigns) const
{
    // Digit 0 is the decision and the context's digits follow from index 1, as the lists expect.
    symbols.bitSymbol[0] = m_bits[cell];
    ZeroCodingContexts(significant, m_band, symbols.bitSymbol + 1);
    const CellMask predicted = SignContexts(significant, Around(m_negative, cell), symbols.signSymbol + 1);
    // A predicted sign is coded as whether the prediction failed. A raw segment has no contexts,
    // so it gets the sign itself.
    symbols.signSymbol[0] = m_negative[cell] ^ (predictSigns ? predicted : 0);
}

J2KPassModeller::Symbols J2KPassModeller::ListSignificance(int cells)
{
    return {m_symbols.data(), m_kernels.listSignificance(m_significanceCells.data(), cells, m_symbols.data())};
}

J2KPassModeller::Symbols J2KBlockCoder_SigPass(J2KPassModeller& modeller, bool raw)
{
    int listed = 0;
    for (int cell = modeller.m_firstCell; cell < modeller.m_endCell; ++cell) {
        // Both are cleared before any cell is skipped. Marks left in m_visited from the plane
        // above would keep samples out of the later passes.
        modeller.m_visited[cell] = modeller.m_improved[cell] = 0;
        const CellMask candidates = modeller.m_inside[cell] & ~modeller.m_significant[cell];
        if (candidates == 0)
            continue;
        Neighbours significant = modeller.Around(modeller.m_significant, cell);
        CellMask coded = candidates & significant.Any();
        if (coded == 0)
            continue;

        // A sample that becomes significant draws its later neighbours into the pass, and they may draw in theirs.
        CellMask found = 0;
        // `coded` only grows, and only within the candidates, so this ends once a round finds no
        // new one bits. If sample 0 is a one, it draws in sample 1, and if that is a one too, the
        // next round draws in sample 2.
        do {
            found = coded & modeller.m_bits[cell];
            coded |= candidates & (Down(found) | NextColumn(found));
        } while (found != (coded & modeller.m_bits[cell]));
        // The contexts described below have to count the samples found earlier in this same cell.
        significant.AddEarlier(found);

        J2KSignificanceCell& symbols = modeller.m_significanceCells[listed++];
        symbols.coded = coded;
        symbols.signs = found;
        symbols.zeroRuns = 0;
        modeller.Describe(symbols, cell, significant, !raw);
        modeller.m_visited[cell] = coded;
        modeller.m_improved[cell] = found;
        // The cells that follow, and the later passes, see these samples as significant.
        modeller.m_significant[cell] |= found;
    }
    return modeller.ListSignificance(listed);
}

J2KPassModeller::Symbols J2KBlockCoder_RefPass(J2KPassModeller& modeller)
{
    int listed = 0;
    for (int cell = modeller.m_firstCell; cell < modeller.m_endCell; ++cell) {
        // Samples that became significant in this plane's first pass are left out, as their bit
        // here is already coded.
        const CellMask coded = modeller.m_significant[cell] & ~modeller.m_visited[cell];
        modeller.m_improved[cell] = coded;
        if (coded == 0)
            continue;
        // Table D.4.
        const CellMask firstWithNeighbour =
            ~modeller.m_refined[cell] & modeller.Around(modeller.m_significant, cell).Any();
        // Above the decision, the two digits add 1 and 2 to the first refinement context: 15 for a
        // first refinement without a significant neighbour, 16 with one, 17 for any later one.
        modeller.m_refinementCells[listed++] = {coded,
                                                {modeller.m_bits[cell], firstWithNeighbour, modeller.m_refined[cell]}};
        // Assigning loses nothing, because a sample refined before stays significant and is no
        // longer visited, so `coded` contains it again.
        modeller.m_refined[cell] = coded;
    }
    return {modeller.m_symbols.data(),
            modeller.m_kernels.listRefinement(modeller.m_refinementCells.data(), listed, modeller.m_symbols.data())};
}

J2KPassModeller::Symbols J2KBlockCoder_CleanupPass(J2KPassModeller& modeller)
{
    int listed = 0;
    for (int cell = modeller.m_firstCell; cell < modeller.m_endCell; ++cell) {
        const CellMask remaining = modeller.m_inside[cell] & ~modeller.m_significant[cell] & ~modeller.m_visited[cell];
        const CellMask found = remaining & modeller.m_bits[cell];
        modeller.m_improved[cell] = found;
        if (remaining == 0)
            continue;
        Neighbours significant = modeller.Around(modeller.m_significant, cell);
        // A run needs four remaining samples without a significant neighbour. NextColumn(found)
        // also rules out columns beside a sample that this pass has just found in the same cell;
        // earlier cells are already in m_significant.
        const CellMask runs = FullColumns(remaining & ~significant.Any() & ~NextColumn(found));

        J2KSignificanceCell& symbols = modeller.m_significanceCells[listed++];
        // Outside runs every remaining sample is coded. In a run with a one, only the samples
        // below the first are, and that first one keeps a sign without a coded bit, which tells
        // the list to give its position.
        symbols.coded = remaining & (~runs | BelowFirst(found));
        symbols.signs = found;
        symbols.zeroRuns = FullColumns(runs & ~found);
        // Nothing was found then, and runs of zeros have fixed symbols, so the cell needs no
        // contexts and its old digits are not used.
        if (symbols.zeroRuns == remaining)
            continue;
        significant.AddEarlier(found);
        modeller.Describe(symbols, cell, significant, true);
        modeller.m_significant[cell] |= found;
    }
    return modeller.ListSignificance(listed);
}

// A table of gains is indexed by the last bits of a sample's bit in this plane and the five bits below it.
std::int64_t J2KPassModeller::SumOverImproved(std::span<const int> gains) const
{
    // Shifting the plane's bit to the top drops the sign and all higher magnitude bits, so m_plane
    // must still be the plane of the pass being measured.
    const int toTop = kSignBit - m_plane;
    std::int64_t sum = 0;
    for (int stripe = 0; stripe < m_stripes; ++stripe) {
        for (int column = 0; column < m_stride - 1; ++column) {
            const std::uint32_t* words =
                m_samples.first + stripe * kStripeHeight * m_samples.stride + column * kCellWidth;
            for (CellMask left = m_improved[CellAt(stripe, column)]; left != 0; left &= left - 1) {
                const unsigned sample = std::countr_zero(left);
                // Samples count down the columns but words lie in rows: sample 9 is row 1 of
                // column 2.
                const std::uint32_t word = words[sample % kStripeHeight * m_samples.stride + sample / kStripeHeight];
                // In plane 4 the index holds that bit, the four below it and a zero. The mask then
                // cuts the index to the table's size, which must be a power of two.
                sum += gains[(word << toTop >> (kSignBit - kGainFractionBits)) & (gains.size() - 1)];
            }
        }
    }
    return sum;
}

std::int64_t J2KPassModeller::SignificanceGain(bool finalPlane) const
{
    return SumOverImproved(finalPlane ? J2KDistSigFinal : J2KDistSig);
}

std::int64_t J2KPassModeller::RefinementGain(bool finalPlane) const
{
    return SumOverImproved(finalPlane ? J2KDistRefFinal : J2KDistRef);
}

} // namespace vorn::j2k
