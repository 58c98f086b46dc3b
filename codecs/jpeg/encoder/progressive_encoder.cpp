/*
 * Turns stored blocks, one at a time, into Huffman symbols and extra bits for the current scan.
 * JpegEncodeProgressiveBlock picks the DC, AC or refinement coding from the scan's parameters. A
 * BlockCoder lives for one call, so what must outlast it, namely the DC predictors, the
 * end-of-band run and its correction bits, is kept in the state. Counting takes the same path and
 * changes that state alike, so it meets the same symbols as writing. JpegFlushEobRun has to follow
 * the last block, or a pending run is missing from the data.
 */
#include "codecs/jpeg/encoder/progressive_encoder.h"

#include "codecs/jpeg/encoder/magnitude.h"
#include "codecs/jpeg/tables/builtin_tables.h"

#include <utility>

namespace vorn::jpeg {
namespace {

// The longest run that the symbols can express: category 14 covers 16384 to 32767.
constexpr int kMaxEobRun = 0x7FFF;
constexpr std::size_t kMaxPendingCorrections = 1936;

using CorrectionBits = std::vector<std::uint8_t>;

class BlockCoder {
public:
    BlockCoder(JpegState& state, int component)
        : m_state(state), m_work(state.encoder.work), m_scan(state.scan), m_component(component)
    {}

    void JpegEncodeProgressiveDc(int coefficient)
    {
        const int value = coefficient >> m_scan.al;
        // The predictor holds the shifted value. With al 1, coefficients 10 and then 7 become 5
        // and 3, and the second difference is -2.
        const Magnitude difference(value - std::exchange(m_state.dcPredictor[m_component], value));
        PutSymbol(m_state.installed.dc, m_work.symbolStatistics.dc, difference.category, difference.extraBits);
    }

    // The bit goes out without a Huffman symbol, so a DC refinement adds nothing to the counts.
    void JpegEncodeProgressiveDcRefine(int coefficient) { PutBits(coefficient >> m_scan.al, 1); }

    void JpegEncodeProgressiveAcFirst(const std::int16_t* block)
    {
        int run = 0;
        for (int k = std::max(m_scan.ss, 1); k <= m_scan.se; ++k) {
            // The magnitude is shifted, not the signed value, so this rounds towards zero: -5 with
            // al 1 gives -2, where the shift used for DC would give -3.
            const int magnitude = std::abs(block[k]) >> m_scan.al;
            if (magnitude == 0) {
                ++run;
                continue;
            }
            // The run belongs to earlier blocks and must precede this block's first symbol.
            JpegEmitEobRun();
            // A run of 35 before the value 5 gives two sixteen-zero symbols, which leave 3, and
            // then symbol 0x33 with the extra bits 101.
            for (; run > kMaxZeroRun; run -= kMaxZeroRun + 1)
                PutAc(kSixteenZeros);
            const Magnitude value(block[k] < 0 ? -magnitude : magnitude);
            PutAc(std::exchange(run, 0) << 4 | value.category, value.extraBits);
        }
        if (run > 0)
            ExtendEobRun();
    }

    // Coefficients that were non-zero before do not break a run: their next bits follow the symbol that passes them.
    void JpegEncodeProgressiveAcRefine(const std::int16_t* block)
    {
        const auto magnitude = [&](int k) { return std::abs(block[k]) >> m_scan.al; };
        // Finds the last coefficient that becomes non-zero in this scan. Zeros behind it need no
        // sixteen-zero symbols, since the end-of-band run covers them.
        int lastNew = m_scan.se;
        while (lastNew >= m_scan.ss && magnitude(lastNew) != 1)
            --lastNew;

        CorrectionBits passed;
        int run = 0;
        for (int k = m_scan.ss; k <= m_scan.se; ++k) {
            if (magnitude(k) == 0) {
                ++run;
                continue;
            }
            for (; run > kMaxZeroRun && k <= lastNew; run -= kMaxZeroRun + 1)
                PutRefinement(kSixteenZeros, 0, passed);
            if (magnitude(k) == 1)
                PutRefinement(std::exchange(run, 0) << 4 | 1, block[k] > 0, passed);
            else
                passed.push_back(magnitude(k) & 1);
        }
        if (run > 0 || !passed.empty()) {
            // These bits have no later symbol in the block to follow, so they wait, in block
            // order, behind the run's symbol.
            m_work.correctionBits.insert(m_work.correctionBits.end(), passed.begin(), passed.end());
            ExtendEobRun();
        }
    }

    void JpegEmitEobRun()
    {
        if (m_state.eobRun == 0)
            return;
        // A run of 5 has category 2: symbol 0x20, then the two low bits 01, as the category
        // implies the leading one.
        const unsigned category = JpegMagnitudeCategory(m_state.eobRun) - 1;
        PutAc(category << 4);
        PutBits(std::exchange(m_state.eobRun, 0), category);
        PutCorrections(m_work.correctionBits);
    }

private:
    // Only an AC scan of the progressive process has runs of more than one block.
    void ExtendEobRun()
    {
        // A sequential scan has ss 0, so its run is sent at once with length 1, which is symbol
        // 0x00, the plain end of block.
        if (++m_state.eobRun == kMaxEobRun || m_scan.ss == 0 || m_work.correctionBits.size() >= kMaxPendingCorrections)
            JpegEmitEobRun();
    }

    void PutRefinement(unsigned symbol, std::uint32_t sign, CorrectionBits& passed)
    {
        // The order is fixed by how a decoder reads: the earlier blocks' run, this symbol with its
        // sign, then the corrections for the coefficients that it passes.
        JpegEmitEobRun();
        PutAc(symbol, sign);
        PutCorrections(passed);
    }

    void PutCorrections(CorrectionBits& bits)
    {
        for (const std::uint8_t bit : bits)
            PutBits(bit, 1);
        bits.clear();
    }

    void PutAc(unsigned symbol, std::uint32_t extraBits = 0)
    {
        PutSymbol(m_state.installed.ac, m_work.symbolStatistics.ac, symbol, extraBits);
    }

    template <class Tables>
    void PutSymbol(const Tables& tables, std::array<SymbolCounts, 2>& counts, unsigned symbol, std::uint32_t extraBits)
    {
        if (m_work.countSymbols) {
            ++counts[IsChroma(m_component)][symbol];
            return;
        }
        const HuffmanCode& code = tables.Encoder(m_component)[symbol];
        // One write sends both parts, so an encoder entry must hold the code already shifted left
        // by the number of extra bits, and a length that includes them.
        PutBits(code.code | extraBits, code.length);
    }

    void PutBits(std::uint32_t value, unsigned length)
    {
        if (!m_work.countSymbols)
            JpegPutBits(m_work.bits, m_state.output, value, length);
    }

    JpegState& m_state;
    EncoderWork& m_work;
    const Scan& m_scan;
    int m_component;
};

} // namespace

void JpegEncodeProgressiveBlock(JpegState& state, int component, const std::int16_t* block)
{
    const Scan& scan = state.scan;
    BlockCoder coder(state, component);
    if (scan.IsRefinement()) {
        if (scan.ss == 0)
            coder.JpegEncodeProgressiveDcRefine(block[0]);
        else
            coder.JpegEncodeProgressiveAcRefine(block);
        return;
    }
    if (scan.ss == 0)
        coder.JpegEncodeProgressiveDc(block[0]);
    // In a DC scan se is 0 and this codes nothing; in a sequential scan it codes the rest of the
    // block.
    coder.JpegEncodeProgressiveAcFirst(block);
}

void JpegFlushEobRun(JpegState& state, int component)
{
    BlockCoder(state, component).JpegEmitEobRun();
}

} // namespace vorn::jpeg
