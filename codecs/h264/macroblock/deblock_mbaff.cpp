// The deblocking filter of MBAFF frames (H.264, 8.7): macroblocks in pair order, each filtered in its own lines, with
// the rules for edges between frame and field macroblocks.
#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/macroblock/deblock_strength.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

constexpr int kLines = 16;

// A macroblock as the filter sees it: where its lines lie and where its blocks' motion is kept.
struct PairMacroblock {
    const Macroblock* mb = nullptr;
    int address = 0;
    int x = 0;     // column
    int mbRow = 0; // the row of its motion blocks, in macroblocks: top and bottom of a pair by turns
    int pairRow = 0;
    bool top = true;
    bool field = false;
    int pix_y = 0;
    int pix_c_y = 0;
    int step = 1; // picture lines between two of its lines
};

bool Intra(const Macroblock& mb)
{
    // 8.7.2.1: the macroblocks of SP and SI slices filter as intra ones.
    return IsIntraType(mb.mb_type) || mb.switching_slice;
}

class MbaffFilter {
public:
    MbaffFilter(H264DecoderObject& decoder, StorablePicture& picture)
        : m_decoder(decoder), m_picture(picture), m_width(decoder.geometry.PicWidthInMbs)
    {}

    void deblock_macroblock(int address);

private:
    PairMacroblock At(int address) const;
    int Strength(const PairMacroblock& p, int px, int py, const PairMacroblock& q, int qx, int qy, bool mbEdge,
                 bool vertical) const;
    void edge_loop_generic_luma(const PairMacroblock& p, const PairMacroblock& q, std::uint8_t* q0,
                                std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t* strength);
    void edge_loop_generic_chroma(const PairMacroblock& p, const PairMacroblock& q, int row, int column,
                                  std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t* strength);
    void Edge(const PairMacroblock& p, const PairMacroblock& q, bool vertical, int edge);
    void MixedLeftEdge(const PairMacroblock& q, int leftTop);
    void TopEdgeUnderFieldPair(const PairMacroblock& q, int aboveTop);

    H264DecoderObject& m_decoder;
    StorablePicture& m_picture;
    int m_width;
};

PairMacroblock MbaffFilter::At(int address) const
{
    PairMacroblock r;
    r.mb = &m_decoder.mb_data[address];
    r.address = address;
    const int pair = address / 2;
    r.x = pair % m_width;
    r.pairRow = pair / m_width;
    r.top = address % 2 == 0;
    r.field = r.mb->mb_field;
    const int bottom = r.top ? 0 : 1;
    r.mbRow = 2 * r.pairRow + bottom;
    r.step = r.field ? 2 : 1;
    r.pix_y = r.field ? 32 * r.pairRow + bottom : 16 * r.mbRow;
    r.pix_c_y = r.field ? 16 * r.pairRow + bottom : 8 * r.mbRow;
    return r;
}

// bS (8.7.2.1) between block (px, py) of P and (qx, qy) of Q, in 4x4 blocks within each macroblock.
int MbaffFilter::Strength(const PairMacroblock& p, int px, int py, const PairMacroblock& q, int qx, int qy, bool mbEdge,
                          bool vertical) const
{
    if (Intra(*p.mb) || Intra(*q.mb)) {
        // Horizontal edges take 4 only between frame macroblocks: a field line's neighbours are of its parity.
        if (!mbEdge)
            return 3;
        return vertical || (!p.field && !q.field) ? 4 : 3;
    }
    if (((q.mb->coded_block_bits >> (4 * qy + qx)) & 1) || ((p.mb->coded_block_bits >> (4 * py + px)) & 1))
        return 2;
    // Frame and field motion cannot be compared.
    if (p.field != q.field)
        return 1;
    const BlockMotion& pm = m_picture.Motion(4 * p.x + px, 4 * p.mbRow + py);
    const BlockMotion& qm = m_picture.Motion(4 * q.x + qx, 4 * q.mbRow + qy);
    return MotionStrength(pm, qm, {q.field ? kFieldVerticalLimit : kVectorLimit});
}

void MbaffFilter::edge_loop_generic_luma(const PairMacroblock& p, const PairMacroblock& q, std::uint8_t* q0,
                                         std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t* strength)
{
    if (std::all_of(strength, strength + kLines, [](std::uint8_t bS) { return bS == 0; }))
        return;
    const int qpAverage = (p.mb->qp + q.mb->qp + 1) >> 1;
    filter_luma_edge(q0, across, along, strength, deblock_index(qpAverage, q.mb->filter_alpha_offset),
                     deblock_index(qpAverage, q.mb->filter_beta_offset));
}

void MbaffFilter::edge_loop_generic_chroma(const PairMacroblock& p, const PairMacroblock& q, int row, int column,
                                           std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t* strength)
{
    if (std::all_of(strength, strength + kLines, [](std::uint8_t bS) { return bS == 0; }))
        return;
    const int qpAverage = (p.mb->qpc + q.mb->qpc + 1) >> 1;
    for (int component = 1; component < 3; ++component) {
        Plane& plane = m_picture.planes[component];
        filter_chroma_edge(plane.Row(row) + column, across * plane.stride + (across == 0 ? 1 : 0),
                           along * plane.stride + (along == 0 ? 1 : 0), strength,
                           deblock_index(qpAverage, q.mb->filter_alpha_offset),
                           deblock_index(qpAverage, q.mb->filter_beta_offset));
    }
}

// An edge whose lines all border one macroblock P, in Q's own lines: edge 0 is Q's left or top edge.
void MbaffFilter::Edge(const PairMacroblock& p, const PairMacroblock& q, bool vertical, int edge)
{
    std::uint8_t strength[kLines];
    for (int k = 0; k < 4; ++k) {
        const int qx = vertical ? edge : k;
        const int qy = vertical ? k : edge;
        const int px = vertical ? (edge + 3) % 4 : k;
        const int py = vertical ? k : (edge + 3) % 4;
        std::fill_n(strength + 4 * k, 4,
                    static_cast<std::uint8_t>(Strength(p, px, py, q, qx, qy, edge == 0, vertical)));
    }
    const std::ptrdiff_t stride = m_picture.planes[0].stride;
    const std::ptrdiff_t lines = stride * q.step;
    std::uint8_t* q0 =
        m_picture.planes[0].Row(q.pix_y + (vertical ? 0 : 4 * edge * q.step)) + 16 * q.x + (vertical ? 4 * edge : 0);
    edge_loop_generic_luma(p, q, q0, vertical ? 1 : lines, vertical ? lines : 1, strength);
    if (edge % 2 != 0)
        return;
    // Chroma steps are given in chroma lines (0 for one sample along a line).
    const int row = q.pix_c_y + (vertical ? 0 : 2 * edge * q.step);
    const int column = 8 * q.x + (vertical ? 2 * edge : 0);
    edge_loop_generic_chroma(p, q, row, column, vertical ? 0 : q.step, vertical ? q.step : 0, strength);
}

// The left edge of a frame macroblock beside a field pair, or of a field macroblock beside a frame pair: its lines
// border both macroblocks of the pair by turns or by halves (table 6-4), each with its own bS and QP.
void MbaffFilter::MixedLeftEdge(const PairMacroblock& q, int leftTop)
{
    int neighbour[kLines]; // 0 or 1: which macroblock of the left pair borders line k
    std::uint8_t bS[kLines];
    for (int k = 0; k < kLines; ++k) {
        int yM = 0;
        if (!q.field) {
            neighbour[k] = k % 2;
            yM = q.top ? k >> 1 : (k + kLines) >> 1;
        } else {
            const int line = 2 * k + (q.top ? 0 : 1);
            neighbour[k] = line >= kLines ? 1 : 0;
            yM = line % kLines;
        }
        bS[k] = static_cast<std::uint8_t>(Strength(At(leftTop + neighbour[k]), 3, yM / 4, q, 0, k / 4, true, true));
    }
    const std::ptrdiff_t lines = m_picture.planes[0].stride * q.step;
    for (int j = 0; j < 2; ++j) {
        const PairMacroblock p = At(leftTop + j);
        std::uint8_t luma[kLines];
        std::uint8_t chroma[kLines] = {};
        for (int k = 0; k < kLines; ++k)
            luma[k] = neighbour[k] == j ? bS[k] : 0;
        // Chroma line r lies beside the chroma of the luma line that shares its left macroblock.
        for (int r = 0; r < kLines / 2; ++r) {
            const int k = q.field ? 2 * r : 4 * (r / 2) + r % 2;
            chroma[2 * r] = neighbour[k] == j ? bS[k] : 0;
        }
        edge_loop_generic_luma(p, q, m_picture.planes[0].Row(q.pix_y) + 16 * q.x, 1, lines, luma);
        edge_loop_generic_chroma(p, q, q.pix_c_y, 8 * q.x, 0, q.step, chroma);
    }
}

// 8.7.1: the top edge of a top frame macroblock under a field pair is filtered as two field edges, its lines of each
// parity against the field macroblock of that parity.
void MbaffFilter::TopEdgeUnderFieldPair(const PairMacroblock& q, int aboveTop)
{
    const std::ptrdiff_t stride = m_picture.planes[0].stride;
    for (int j = 0; j < 2; ++j) {
        const PairMacroblock p = At(aboveTop + j);
        std::uint8_t strength[kLines];
        for (int k = 0; k < 4; ++k)
            std::fill_n(strength + 4 * k, 4, static_cast<std::uint8_t>(Strength(p, k, 3, q, k, 0, true, false)));
        edge_loop_generic_luma(p, q, m_picture.planes[0].Row(q.pix_y + j) + 16 * q.x, 2 * stride, 1, strength);
        edge_loop_generic_chroma(p, q, q.pix_c_y + j, 8 * q.x, 2, 0, strength);
    }
}

void MbaffFilter::deblock_macroblock(int address)
{
    const PairMacroblock q = At(address);
    if (q.mb->filter_idc == 1)
        return;
    // With idc 2 the filter stops at the slice's own edges.
    auto filtersAcross = [&](int neighbour) {
        return q.mb->filter_idc == 0 || m_decoder.mb_data[neighbour].slice_nr == q.mb->slice_nr;
    };
    const int pair = address / 2;
    if (q.x > 0) {
        const int leftTop = 2 * (pair - 1);
        if (filtersAcross(leftTop)) {
            if (m_decoder.mb_data[leftTop].mb_field != q.field)
                MixedLeftEdge(q, leftTop);
            else
                Edge(At(leftTop + (q.top ? 0 : 1)), q, true, 0);
        }
    }
    for (int edge = 1; edge < 4; ++edge)
        Edge(q, q, true, edge);
    if (!q.field && !q.top) {
        Edge(At(address - 1), q, false, 0);
    } else if (q.pairRow > 0) {
        const int aboveTop = 2 * (pair - m_width);
        if (filtersAcross(aboveTop)) {
            const bool aboveField = m_decoder.mb_data[aboveTop].mb_field;
            if (!q.field && aboveField)
                TopEdgeUnderFieldPair(q, aboveTop);
            else
                // Table 6-4: a top field macroblock borders the top field of a field pair, else the lower macroblock.
                Edge(At(q.field && q.top && aboveField ? aboveTop : aboveTop + 1), q, false, 0);
        }
    }
    for (int edge = 1; edge < 4; ++edge)
        Edge(q, q, false, edge);
}

} // namespace

void deblock_mbaff_frame(H264DecoderObject& decoder, StorablePicture& picture)
{
    MbaffFilter filter(decoder, picture);
    for (int address = 0; address < decoder.geometry.PicSizeInMbs; ++address)
        filter.deblock_macroblock(address);
}

} // namespace vorn::h264
