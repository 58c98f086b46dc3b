#include "tests/codecs/h264/writer/slice_writer.h"

#include <algorithm>
#include <stdexcept>

namespace vorn::test::h264w {
namespace {

// mb_type values of Tables 7-11, 7-13 and 7-14: intra types follow the inter ones in P and B slices.
constexpr int kIPcm = 25;
constexpr int kIntraAfterP = 5;
constexpr int kIntraAfterB = 23;
constexpr int kBDirect = 0;

// coded_block_pattern 0 of an inter macroblock is code number 0 (Table 9-4, ChromaArrayType 1).
constexpr int kInterNoResidual = 0;

// Table 9-34: ctxIdxOffset of mb_type in I slices and of mb_skip_flag in P slices; the first initialisation column
// is that of I slices, the next three those of cabac_init_idc 0 to 2.
constexpr int kMbTypeIContexts = 3;
constexpr int kSkipPContexts = 11;
constexpr int kFieldFlagContexts = 70;

void InitContexts(std::array<h264::ContextState, 3>& contexts, int offset, int model, int sliceQp)
{
    for (int i = 0; i < 3; ++i) {
        const h264::CabacInitPair pair = h264::kCabacInitTable[offset + i][model];
        h264::init_context_state(contexts[static_cast<std::size_t>(i)], pair.m, pair.n, sliceQp);
    }
}

} // namespace

SliceWriter::SliceWriter(const Sps& sps, const Pps& pps, const SliceHeader& header)
    : m_sps(sps), m_pps(pps), m_header(header), m_mbaff(sps.PairsIn(header.field))
{
    WriteSliceHeader(m_bits, sps, pps, header);
    if (!pps.cabac)
        return;
    while (!m_bits.Aligned())
        m_bits.Flag(true); // cabac_alignment_one_bit
    InitContexts(m_mbTypeI, kMbTypeIContexts, 0, header.SliceQp(pps));
    InitContexts(m_skipP, kSkipPContexts, 1 + header.cabacInitIdc, header.SliceQp(pps));
    InitContexts(m_fieldFlag, kFieldFlagContexts, header.Inter() ? 1 + header.cabacInitIdc : 0, header.SliceQp(pps));
    m_cabac.emplace(m_bits);
}

CabacEncoder& SliceWriter::NextCabacMacroblock()
{
    m_cabac->Bind(m_bits);
    // An MBAFF slice ends only after a pair's bottom macroblock: no end_of_slice_flag follows a top one (7.3.4).
    if (m_cabacMacroblocks++ > 0 && !(m_mbaff && m_macroblocks % 2 != 0))
        m_cabac->Terminate(0, false); // end_of_slice_flag
    return *m_cabac;
}

void SliceWriter::CabacPairFlag(CabacEncoder& cabac, int mbAddress)
{
    if (mbAddress % 2 != 0)
        return;
    // ctxIdxInc: the pairs left and above that are in the slice and of field macroblocks (9.3.3.1.1.1).
    const int pair = mbAddress / 2;
    const auto fieldPair = [&](int other) {
        return std::find(m_fieldPairs.begin(), m_fieldPairs.end(), other) != m_fieldPairs.end() ? 1 : 0;
    };
    const int width = m_sps.widthMbs;
    const int increment = (pair % width > 0 ? fieldPair(pair - 1) : 0) + (pair >= width ? fieldPair(pair - width) : 0);
    cabac.Decision(m_fieldFlag[static_cast<std::size_t>(increment)], m_pairField ? 1 : 0);
    if (m_pairField)
        m_fieldPairs.push_back(pair);
}

int SliceWriter::CabacMbTypeIncrement(int mbAddress) const
{
    // mb_type bin 0 takes ctxIdxInc from the neighbours in the slice that are not I_NxN: all written ones here.
    const int width = m_sps.widthMbs;
    if (!m_mbaff) {
        const bool left = mbAddress % width > 0 && Written(mbAddress - 1);
        const bool above = mbAddress >= width && Written(mbAddress - width);
        return (left ? 1 : 0) + (above ? 1 : 0);
    }
    // In pairs (6.4.12.2) A lies in the pair to the left; B in the pair above, but for the bottom macroblock of a
    // frame pair, whose B is the top one.
    const int pair = mbAddress / 2;
    const bool left = pair % width > 0 && Written(2 * (pair - 1));
    const bool withinPair = mbAddress % 2 != 0 && !m_pairField;
    const bool above = withinPair || (pair >= width && Written(2 * (pair - width)));
    return (left ? 1 : 0) + (above ? 1 : 0);
}

bool SliceWriter::Written(int mbAddress) const
{
    return std::find(m_addresses.begin(), m_addresses.end(), mbAddress) != m_addresses.end();
}

void SliceWriter::StartCodedMacroblock()
{
    // 7.3.4: a pair's flag comes with its first macroblock that is not skipped: the top one, or the bottom one
    // after a skipped top one, which the run just read holds.
    const bool pairFlag = m_mbaff && (m_macroblocks % 2 == 0 || m_skipRun > 0);
    if (m_header.Inter())
        m_bits.Ue(m_skipRun);
    m_skipRun = 0;
    if (pairFlag)
        m_bits.Flag(m_pairField);
    Advance();
}

void SliceWriter::Advance()
{
    ++m_macroblocks;
}

SliceWriter& SliceWriter::Pair(bool field)
{
    if (!m_mbaff || m_macroblocks % 2 != 0)
        throw std::logic_error("a pair starts at a top macroblock of an MBAFF frame");
    m_pairField = field;
    return *this;
}

void SliceWriter::Type(int pType, int bType)
{
    if (m_cabac)
        throw std::logic_error("CABAC slices hold pcm or skipped macroblocks only");
    StartCodedMacroblock();
    m_bits.Ue(m_header.type == SliceType::B ? bType : m_header.type == SliceType::I ? pType - kIntraAfterP : pType);
}

SliceWriter& SliceWriter::Pcm(const Picture& source, int mbAddress)
{
    if (m_cabac) {
        if (m_header.type != SliceType::I)
            throw std::logic_error("CABAC pcm macroblocks are written in I slices only");
        CabacEncoder& cabac = NextCabacMacroblock();
        if (m_mbaff)
            CabacPairFlag(cabac, mbAddress);
        cabac.Decision(m_mbTypeI[static_cast<std::size_t>(CabacMbTypeIncrement(mbAddress))], 1);
        cabac.Terminate(1); // I_PCM, then the engine is flushed
        PcmSamples(source, mbAddress);
        cabac.Restart(); // 9.3.1.2: the engine starts again after the samples
        Advance();
    } else {
        Type(kIntraAfterP + kIPcm, kIntraAfterB + kIPcm);
        PcmSamples(source, mbAddress);
    }
    m_addresses.push_back(mbAddress);
    return *this;
}

void SliceWriter::PcmSamples(const Picture& source, int mbAddress)
{
    while (!m_bits.Aligned())
        m_bits.Flag(false);
    // The macroblock's first line and the lines between two of its lines, in macroblock heights and lines: in an
    // MBAFF frame a frame macroblock is one half of its pair, a field macroblock every other line of it.
    int mbX = mbAddress % m_sps.widthMbs;
    int firstLine = mbAddress / m_sps.widthMbs;
    int lineOffset = 0;
    int lineStep = 1;
    if (m_mbaff) {
        const int pair = mbAddress / 2;
        const bool bottom = mbAddress % 2 != 0;
        mbX = pair % m_sps.widthMbs;
        firstLine = 2 * (pair / m_sps.widthMbs) + (bottom && !m_pairField ? 1 : 0);
        lineOffset = bottom && m_pairField ? 1 : 0;
        lineStep = m_pairField ? 2 : 1;
    }
    for (int plane = 0; plane < 3; ++plane) {
        const int size = plane ? 8 : 16;
        const std::uint8_t* samples = source.Plane(plane);
        for (int y = 0; y < size; ++y) {
            const int line = firstLine * size + lineOffset + lineStep * y;
            for (int x = 0; x < size; ++x)
                m_bits.U(8, samples[line * source.PlaneWidth(plane) + mbX * size + x]);
        }
    }
}

SliceWriter& SliceWriter::Skip()
{
    if (!m_header.Inter())
        throw std::logic_error("an I slice has no skipped macroblocks");
    if (!m_cabac) {
        ++m_skipRun;
        Advance();
        return *this;
    }
    if (m_header.type != SliceType::P)
        throw std::logic_error("CABAC skipped macroblocks are written in P slices only");
    // No neighbour is a macroblock that was not skipped: ctxIdxInc 0. In an MBAFF frame every pair is skipped
    // whole, and its flag inferred.
    NextCabacMacroblock().Decision(m_skipP[0], 1);
    Advance();
    return *this;
}

SliceWriter& SliceWriter::Direct()
{
    if (m_header.type != SliceType::B)
        throw std::logic_error("only B slices have direct macroblocks");
    Type(-1, kBDirect);
    m_bits.Ue(kInterNoResidual);
    return *this;
}

void SliceWriter::ReferenceIndex(int index, int active)
{
    // A field macroblock chooses among the fields of the active frames (7.4.5.1).
    if (m_mbaff && m_pairField)
        active *= 2;
    // te(v) of 9.1: one inverted bit when the range is 0 to 1, else ue(v); nothing when there is one reference.
    if (active == 2)
        m_bits.Flag(index == 0);
    else if (active > 2)
        m_bits.Ue(index);
}

SliceWriter& SliceWriter::Predicted(const Inter& inter)
{
    if (!m_header.Inter() || (inter.l1 && m_header.type != SliceType::B))
        throw std::logic_error("the slice type has no such prediction");
    // B_L0_16x16, B_L1_16x16, B_Bi_16x16 are 1, 2, 3; P_L0_16x16 is 0.
    Type(0, inter.l0 && inter.l1 ? 3 : inter.l0 ? 1 : 2);
    if (inter.l0)
        ReferenceIndex(inter.refL0, m_header.ActiveL0(m_pps));
    if (inter.l1)
        ReferenceIndex(inter.refL1, m_header.ActiveL1(m_pps));
    if (inter.l0)
        m_bits.Se(inter.mvdL0.x).Se(inter.mvdL0.y);
    if (inter.l1)
        m_bits.Se(inter.mvdL1.x).Se(inter.mvdL1.y);
    m_bits.Ue(kInterNoResidual);
    return *this;
}

Bytes SliceWriter::Unit() const
{
    if (m_mbaff && m_macroblocks % 2 != 0)
        throw std::logic_error("a slice of an MBAFF frame holds whole pairs");
    BitWriter bits = m_bits;
    if (m_skipRun)
        bits.Ue(m_skipRun); // a slice that ends in skipped macroblocks ends with their run
    if (m_cabac && m_cabacMacroblocks > 0) {
        CabacEncoder end = *m_cabac;
        end.Bind(bits);
        end.Terminate(1, false); // end_of_slice_flag; the unit adds the stop bit
    }
    return bits.Unit(m_header.idr ? kNalIdr : kNalSlice, m_header.nalRefIdc);
}

} // namespace vorn::test::h264w
