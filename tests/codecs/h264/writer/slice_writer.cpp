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
constexpr int kMbTypePPrefixContexts = 14;
constexpr int kMbTypePSuffixContexts = 17;
constexpr int kFieldFlagContexts = 70;

template <std::size_t N>
void InitContexts(std::array<h264::ContextState, N>& contexts, int offset, int model, int sliceQp)
{
    for (std::size_t i = 0; i < N; ++i) {
        const h264::CabacInitPair pair = h264::kCabacInitTable[static_cast<std::size_t>(offset) + i][model];
        h264::init_context_state(contexts[i], pair.m, pair.n, sliceQp);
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
    const int interModel = 1 + header.cabacInitIdc;
    InitContexts(m_skipP, kSkipPContexts, interModel, header.SliceQp(pps));
    InitContexts(m_mbTypePPrefix, kMbTypePPrefixContexts, interModel, header.SliceQp(pps));
    InitContexts(m_mbTypePSuffix, kMbTypePSuffixContexts, interModel, header.SliceQp(pps));
    InitContexts(m_fieldFlag, kFieldFlagContexts, header.Inter() ? interModel : 0, header.SliceQp(pps));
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

bool SliceWriter::Written(int mbAddress) const
{
    return m_skipped.contains(mbAddress);
}

int SliceWriter::NextAddress() const
{
    if (m_pps.sliceGroups > 1)
        return -1;
    return m_header.firstMb * (m_mbaff ? 2 : 1) + m_macroblocks;
}

std::array<int, 2> SliceWriter::NeighboursAB(int mbAddress, bool pairField) const
{
    const int width = m_sps.widthMbs;
    if (!m_mbaff) {
        const bool left = mbAddress % width > 0 && Written(mbAddress - 1);
        const bool above = mbAddress >= width && Written(mbAddress - width);
        return {left ? mbAddress - 1 : -1, above ? mbAddress - width : -1};
    }
    // Table 6-4 at (-1, 0) and (0, -1). To the left, a bottom macroblock meets the bottom one of a pair of its own
    // kind, and the top one of a pair of the other kind; a top macroblock always the top one. Above, a bottom frame
    // macroblock meets the top one of its own pair, a top field macroblock the top one of a field pair above, and
    // every other the bottom one of the pair above.
    const int pair = mbAddress / 2;
    const bool bottom = mbAddress % 2 != 0;
    const int left = pair % width > 0 && Written(2 * (pair - 1)) ? 2 * (pair - 1) : -1;
    const int above = pair >= width && Written(2 * (pair - width)) ? 2 * (pair - width) : -1;
    int a = left;
    if (left >= 0 && bottom && m_pairKinds.at(left / 2) == pairField)
        a = left + 1;
    int b = above >= 0 ? above + 1 : -1;
    if (!pairField && bottom)
        b = mbAddress - 1;
    else if (pairField && !bottom && above >= 0 && m_pairKinds.at(above / 2))
        b = above;
    return {a, b};
}

bool SliceWriter::KnownPairField(int mbAddress) const
{
    const int pair = mbAddress / 2;
    if (const auto known = m_pairKinds.find(pair); known != m_pairKinds.end())
        return known->second;
    const int width = m_sps.widthMbs;
    if (pair % width > 0 && Written(2 * (pair - 1)))
        return m_pairKinds.at(pair - 1);
    if (pair >= width && Written(2 * (pair - width)))
        return m_pairKinds.at(pair - width);
    return false;
}

void SliceWriter::CabacSkipFlag(CabacEncoder& cabac, int mbAddress, bool skipped)
{
    int increment = 0;
    if (mbAddress >= 0)
        for (const int neighbour : NeighboursAB(mbAddress, m_mbaff && KnownPairField(mbAddress)))
            increment += neighbour >= 0 && !m_skipped.at(neighbour) ? 1 : 0;
    cabac.Decision(m_skipP[static_cast<std::size_t>(increment)], skipped ? 1 : 0);
}

void SliceWriter::CabacPairFlag(CabacEncoder& cabac, int mbAddress)
{
    const int pair = mbAddress / 2;
    if (m_pairKinds.contains(pair))
        return; // read with the top macroblock
    // ctxIdxInc: the pairs left and above that are in the slice and of field macroblocks (9.3.3.1.1.1).
    const int width = m_sps.widthMbs;
    int increment = 0;
    if (pair % width > 0 && Written(2 * (pair - 1)))
        increment += m_pairKinds.at(pair - 1) ? 1 : 0;
    if (pair >= width && Written(2 * (pair - width)))
        increment += m_pairKinds.at(pair - width) ? 1 : 0;
    cabac.Decision(m_fieldFlag[static_cast<std::size_t>(increment)], m_pairField ? 1 : 0);
    m_pairKinds[pair] = m_pairField;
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
        if (m_header.Inter() && (m_header.type != SliceType::P || m_pps.sliceGroups > 1))
            throw std::logic_error("CABAC pcm macroblocks are written in I slices, and P slices without groups");
        CabacEncoder& cabac = NextCabacMacroblock();
        if (m_header.Inter())
            CabacSkipFlag(cabac, mbAddress, false);
        if (m_mbaff)
            CabacPairFlag(cabac, mbAddress);
        if (m_header.Inter()) {
            // The prefix says intra, the suffix bin 0 not I_NxN (9.3.2.5; ctxIdxInc 0 for both).
            cabac.Decision(m_mbTypePPrefix[0], 1);
            cabac.Decision(m_mbTypePSuffix[0], 1);
        } else {
            // mb_type bin 0 takes ctxIdxInc from the neighbours in the slice that are not I_NxN: all of them here.
            int increment = 0;
            for (const int neighbour : NeighboursAB(mbAddress, m_pairField))
                increment += neighbour >= 0 ? 1 : 0;
            cabac.Decision(m_mbTypeI[static_cast<std::size_t>(increment)], 1);
        }
        cabac.Terminate(1); // I_PCM, then the engine is flushed
        PcmSamples(source, mbAddress);
        cabac.Restart(); // 9.3.1.2: the engine starts again after the samples
        Advance();
    } else {
        Type(kIntraAfterP + kIPcm, kIntraAfterB + kIPcm);
        PcmSamples(source, mbAddress);
    }
    m_skipped[mbAddress] = false;
    return *this;
}

void SliceWriter::PcmSamples(const Picture& source, int mbAddress)
{
    while (!m_bits.Aligned())
        m_bits.Flag(false);
    // The macroblock's first line and the lines between two of its lines, in macroblock heights and lines: in an
    // MBAFF frame a frame macroblock is one half of its pair, a field macroblock every other line of it.
    int mb_x = mbAddress % m_sps.widthMbs;
    int firstLine = mbAddress / m_sps.widthMbs;
    int lineOffset = 0;
    int lineStep = 1;
    if (m_mbaff) {
        const int pair = mbAddress / 2;
        const bool bottom = mbAddress % 2 != 0;
        mb_x = pair % m_sps.widthMbs;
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
                m_bits.U(8, samples[line * source.PlaneWidth(plane) + mb_x * size + x]);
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
    // With slice groups the address is not known, nor needed: no macroblock of the slice is coded.
    const int address = NextAddress();
    CabacSkipFlag(NextCabacMacroblock(), address, true);
    if (address >= 0) {
        m_skipped[address] = true;
        // A pair skipped whole takes the kind inferred for it.
        if (m_mbaff && address % 2 != 0 && m_skipped.at(address - 1))
            m_pairKinds[address / 2] = KnownPairField(address);
    }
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
