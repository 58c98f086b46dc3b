#include "tests/codecs/h264/writer/slice_writer.h"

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

} // namespace

SliceWriter::SliceWriter(const Sps& sps, const Pps& pps, const SliceHeader& header)
    : m_sps(sps), m_pps(pps), m_header(header)
{
    WriteSliceHeader(m_bits, sps, pps, header);
}

void SliceWriter::FlushSkips()
{
    if (m_header.Inter())
        m_bits.Ue(m_skipRun);
    m_skipRun = 0;
}

void SliceWriter::Type(int pType, int bType)
{
    FlushSkips();
    m_bits.Ue(m_header.type == SliceType::B ? bType : m_header.type == SliceType::I ? pType - kIntraAfterP : pType);
}

SliceWriter& SliceWriter::Pcm(const Picture& source, int mbAddress)
{
    Type(kIntraAfterP + kIPcm, kIntraAfterB + kIPcm);
    while (!m_bits.Aligned())
        m_bits.Flag(false);
    const int mbX = mbAddress % m_sps.widthMbs;
    const int mbY = mbAddress / m_sps.widthMbs;
    for (int plane = 0; plane < 3; ++plane) {
        const int size = plane ? 8 : 16;
        const std::uint8_t* samples = source.Plane(plane);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                m_bits.U(8, samples[(mbY * size + y) * source.PlaneWidth(plane) + mbX * size + x]);
    }
    return *this;
}

SliceWriter& SliceWriter::Skip()
{
    if (!m_header.Inter())
        throw std::logic_error("an I slice has no skipped macroblocks");
    ++m_skipRun;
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
    BitWriter bits = m_bits;
    if (m_skipRun)
        bits.Ue(m_skipRun); // a slice that ends in skipped macroblocks ends with their run
    return bits.Unit(m_header.idr ? kNalIdr : kNalSlice, m_header.nalRefIdc);
}

} // namespace vorn::test::h264w
