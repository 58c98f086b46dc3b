#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/macroblock/deblock_strength.h"
#include "codecs/h264/macroblock/partitions.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {

int MotionStrength(const BlockMotion& p, const BlockMotion& q, const VectorTest& differ)
{
    auto identity = [](const BlockMotion& b, int list) {
        return b.ref_idx[list] >= 0 ? b.ref_pic_identity[list] : kNoReference;
    };
    const int p0 = identity(p, 0), p1 = identity(p, 1), q0 = identity(q, 0), q1 = identity(q, 1);
    const bool samePairs = (p0 == q0 && p1 == q1) || (p0 == q1 && p1 == q0);
    if (!samePairs)
        return 1;
    const int count = (p0 != kNoReference) + (p1 != kNoReference);
    if (count == 1) {
        const auto& mvp = p0 != kNoReference ? p.mv[0] : p.mv[1];
        const auto& mvq = q0 != kNoReference ? q.mv[0] : q.mv[1];
        return differ(mvp, mvq);
    }
    if (p0 != p1) {
        // Two different references: compare the vectors that point to the same one.
        if (p0 == q0)
            return differ(p.mv[0], q.mv[0]) || differ(p.mv[1], q.mv[1]);
        return differ(p.mv[0], q.mv[1]) || differ(p.mv[1], q.mv[0]);
    }
    // Both vectors of each block point to one picture: either pairing may match.
    const bool straight = differ(p.mv[0], q.mv[0]) || differ(p.mv[1], q.mv[1]);
    const bool crossed = differ(p.mv[0], q.mv[1]) || differ(p.mv[1], q.mv[0]);
    return straight && crossed;
}

namespace {

// The bS of the four segments of an edge, segment k in byte k: an edge of all zeros is left alone.
using EdgeStrengths = std::uint32_t;

constexpr EdgeStrengths AllSegments(int bS)
{
    return 0x01010101u * static_cast<std::uint32_t>(bS);
}

constexpr int kIntraEdgeStrength = 4;
constexpr int kIntraInnerStrength = 3;
constexpr int kCodedStrength = 2;

// The strengths of every edge of a macroblock (8.7.2.1), found before any of its samples is filtered; they depend on
// the macroblocks' records and motion alone.
struct MacroblockStrengths {
    std::array<std::array<EdgeStrengths, 4>, 2> edges{}; // [0: vertical, 1: horizontal][edge]
};

// SP and SI macroblocks filter as intra ones.
bool FiltersAsIntra(const Macroblock& mb)
{
    return IsIntraType(mb.mb_type) || mb.switching_slice;
}

// A 16x16 partition, a P skip or direct prediction that moved every block alike moves as one block.
bool OneMotion(const Macroblock& mb)
{
    return mb.mb_type == kInter16x16 || mb.one_motion ||
           (mb.mb_type == kSkipOrDirect && mb.quarter_pred_dir[0] == kPredL0);
}

struct EdgeFilter {
    H264DecoderObject& decoder;
    StorablePicture& picture;

    void deblock_macroblock(int address);

private:
    struct Side {
        const Macroblock& mb;
        int blockX; // of the macroblock's top-left 4x4 block
        int blockY;
    };

    int MotionStrengthOf(const Side& p, int px, int py, const Side& q, int qx, int qy) const;
    // bS of edge `edge` between `p` and `q` (the same macroblock for inner edges), with bit k of `coded` set where
    // segment k has coefficients on either side.
    EdgeStrengths InterEdge(const Side& p, const Side& q, bool vertical, int edge, unsigned coded,
                            bool sharedMotion) const;
    MacroblockStrengths Strengths(int address, bool left, bool top) const;
    void FilterEdge(const Macroblock& p, const Macroblock& q, int mb_x, int mb_y, bool vertical, int edge,
                    EdgeStrengths strengths);
};

int EdgeFilter::MotionStrengthOf(const Side& p, int px, int py, const Side& q, int qx, int qy) const
{
    const BlockMotion& pm = picture.Motion(p.blockX + px, p.blockY + py);
    const BlockMotion& qm = picture.Motion(q.blockX + qx, q.blockY + qy);
    const bool same = pm.VectorBits() == qm.VectorBits() && (pm.ref_idx[0] >= 0) == (qm.ref_idx[0] >= 0) &&
                      (pm.ref_idx[1] >= 0) == (qm.ref_idx[1] >= 0) &&
                      pm.ref_pic_identity[0] == qm.ref_pic_identity[0] &&
                      pm.ref_pic_identity[1] == qm.ref_pic_identity[1];
    if (same)
        return 0;
    return MotionStrength(pm, qm, {picture.structure != FRAME ? kFieldVerticalLimit : kVectorLimit});
}

EdgeStrengths EdgeFilter::InterEdge(const Side& p, const Side& q, bool vertical, int edge, unsigned coded,
                                    bool sharedMotion) const
{
    EdgeStrengths strengths = 0;
    int shared = -1;
    for (int k = 0; k < 4; ++k) {
        int bS = kCodedStrength;
        if (((coded >> k) & 1) == 0) {
            if (shared < 0) {
                const int qx = vertical ? edge : k;
                const int qy = vertical ? k : edge;
                const int px = vertical ? (edge + 3) % 4 : k;
                const int py = vertical ? k : (edge + 3) % 4;
                bS = MotionStrengthOf(p, px, py, q, qx, qy);
                // Between two macroblocks of one motion every segment compares the same two motions.
                if (sharedMotion)
                    shared = bS;
            } else {
                bS = shared;
            }
        }
        strengths |= static_cast<EdgeStrengths>(bS) << (8 * k);
    }
    return strengths;
}

// The segments of edge `edge` with coefficients on either side, segment k in bit k, from `coded`, which has bit
// 4 * row + column set for each block of the Q side whose segment has them.
unsigned SegmentBits(unsigned coded, bool vertical, int edge)
{
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= ((coded >> (vertical ? 4 * k + edge : 4 * edge + k)) & 1u) << k;
    return bits;
}

MacroblockStrengths EdgeFilter::Strengths(int address, bool left, bool top) const
{
    const int width = decoder.geometry.PicWidthInMbs;
    const Macroblock& mb = decoder.mb_data[address];
    const int mb_x = address % width;
    const int mb_y = address / width;
    MacroblockStrengths s;
    if (FiltersAsIntra(mb)) {
        // Horizontal edges between field macroblocks join lines of one parity: they take 3, not 4.
        const bool field = picture.structure != FRAME;
        for (int direction = 0; direction < 2; ++direction) {
            s.edges[direction].fill(AllSegments(kIntraInnerStrength));
            s.edges[direction][0] = 0;
        }
        if (left)
            s.edges[0][0] = AllSegments(kIntraEdgeStrength);
        if (top)
            s.edges[1][0] = AllSegments(field ? kIntraInnerStrength : kIntraEdgeStrength);
        return s;
    }
    const Side q{mb, 4 * mb_x, 4 * mb_y};
    const unsigned coded = mb.coded_block_bits & 0xFFFF;
    // Inner edges: the blocks on both sides in one word, bit 4 * row + column for the block right of or below it.
    const unsigned acrossVertical = coded | ((coded & 0x7777) << 1);
    const unsigned acrossHorizontal = (coded | (coded << 4)) & 0xFFFF;
    const bool oneMotion = OneMotion(mb);
    for (int edge = 1; edge < 4; ++edge) {
        // Inside a macroblock of one partition, or of one motion per quarter at the odd edges, only the
        // coefficients tell the edges apart.
        const bool uniform = oneMotion || (edge % 2 == 1 && mb.motion_by_8x8);
        for (int direction = 0; direction < 2; ++direction) {
            const bool vertical = direction == 0;
            const unsigned bits = SegmentBits(vertical ? acrossVertical : acrossHorizontal, vertical, edge);
            s.edges[direction][edge] = uniform ? (bits * 0x00204081u & 0x01010101u) * kCodedStrength
                                               : InterEdge(q, q, vertical, edge, bits, false);
        }
    }
    const auto outer = [&](int neighbour, bool vertical) -> EdgeStrengths {
        const Macroblock& pMb = decoder.mb_data[neighbour];
        if (FiltersAsIntra(pMb))
            return AllSegments(!vertical && picture.structure != FRAME ? kIntraInnerStrength : kIntraEdgeStrength);
        const unsigned pCoded = pMb.coded_block_bits & 0xFFFF;
        // The neighbour's blocks along the edge: its right column, or its bottom row.
        const unsigned across = vertical ? coded | ((pCoded >> 3) & 0x1111) : coded | (pCoded >> 12);
        const Side p{pMb, 4 * (mb_x - vertical), 4 * (mb_y - !vertical)};
        return InterEdge(p, q, vertical, 0, SegmentBits(across, vertical, 0), oneMotion && OneMotion(pMb));
    };
    if (left)
        s.edges[0][0] = outer(address - 1, true);
    if (top)
        s.edges[1][0] = outer(address - width, false);
    return s;
}

void EdgeFilter::FilterEdge(const Macroblock& p, const Macroblock& q, int mb_x, int mb_y, bool vertical, int edge,
                            EdgeStrengths strengths)
{
    std::uint8_t strength[16];
    for (int k = 0; k < 4; ++k)
        std::fill_n(strength + 4 * k, 4, static_cast<std::uint8_t>(strengths >> (8 * k)));
    Plane& luma = picture.planes[0];
    const std::ptrdiff_t across = vertical ? 1 : luma.stride;
    const std::ptrdiff_t along = vertical ? luma.stride : 1;
    std::uint8_t* q0 = luma.Row(16 * mb_y + (vertical ? 0 : 4 * edge)) + 16 * mb_x + (vertical ? 4 * edge : 0);
    const int qpAverage = (p.qp + q.qp + 1) >> 1;
    filter_luma_edge(q0, across, along, strength, deblock_index(qpAverage, q.filter_alpha_offset),
                     deblock_index(qpAverage, q.filter_beta_offset));
    if (edge % 2 != 0)
        return;
    const int chromaAverage = (p.qpc + q.qpc + 1) >> 1;
    for (int component = 1; component < 3; ++component) {
        Plane& plane = picture.planes[component];
        const std::ptrdiff_t cAcross = vertical ? 1 : plane.stride;
        const std::ptrdiff_t cAlong = vertical ? plane.stride : 1;
        std::uint8_t* c0 = plane.Row(8 * mb_y + (vertical ? 0 : 2 * edge)) + 8 * mb_x + (vertical ? 2 * edge : 0);
        filter_chroma_edge(c0, cAcross, cAlong, strength, deblock_index(chromaAverage, q.filter_alpha_offset),
                           deblock_index(chromaAverage, q.filter_beta_offset));
    }
}

void EdgeFilter::deblock_macroblock(int address)
{
    const Macroblock& mb = decoder.mb_data[address];
    if (mb.filter_idc == 1)
        return;
    const int width = decoder.geometry.PicWidthInMbs;
    const int mb_x = address % width;
    const int mb_y = address / width;
    // With idc 2 the filter stops at the slice's own edges.
    auto filtersAcross = [&](int neighbour) {
        return mb.filter_idc == 0 || decoder.mb_data[neighbour].slice_nr == mb.slice_nr;
    };
    const bool left = mb_x > 0 && filtersAcross(address - 1);
    const bool top = mb_y > 0 && filtersAcross(address - width);
    const MacroblockStrengths s = Strengths(address, left, top);
    // The standard's order: the vertical edges from left to right, then the horizontal ones from the top down.
    for (int direction = 0; direction < 2; ++direction) {
        const bool vertical = direction == 0;
        for (int edge = 0; edge < 4; ++edge) {
            if (s.edges[direction][edge] == 0)
                continue;
            const Macroblock& p = edge > 0 ? mb : decoder.mb_data[vertical ? address - 1 : address - width];
            FilterEdge(p, mb, mb_x, mb_y, vertical, edge, s.edges[direction][edge]);
        }
    }
}

} // namespace

void deblock_behind(H264DecoderObject& decoder, StorablePicture& picture, int address)
{
    // An MBAFF frame is filtered by pairs once it is whole (deblock_rest).
    if (picture.mb_aff_frame_flag)
        return;
    const int width = decoder.geometry.PicWidthInMbs;
    DeblockingFront& front = decoder.current.deblocking;
    const int row = address / width;
    if (++front.finished[row] < width)
        return;
    const int rows = static_cast<int>(front.finished.size());
    EdgeFilter filter{decoder, picture};
    for (int& next = front.filtered_rows;
         next + 1 < rows && front.finished[next] == width && front.finished[next + 1] == width; ++next)
        for (int at = next * width; at < (next + 1) * width; ++at)
            filter.deblock_macroblock(at);
}

void deblock_take_back(H264DecoderObject& decoder, const StorablePicture& picture, int address)
{
    if (picture.mb_aff_frame_flag)
        return;
    DeblockingFront& front = decoder.current.deblocking;
    const int row = address / decoder.geometry.PicWidthInMbs;
    --front.finished[row];
    front.filtered_rows = std::min(front.filtered_rows, row);
}

void deblock_rest(H264DecoderObject& decoder, StorablePicture& picture)
{
    if (picture.mb_aff_frame_flag) {
        deblock_mbaff_frame(decoder, picture);
        return;
    }
    EdgeFilter filter{decoder, picture};
    DeblockingFront& front = decoder.current.deblocking;
    for (int address = front.filtered_rows * decoder.geometry.PicWidthInMbs; address < decoder.geometry.PicSizeInMbs;
         ++address)
        filter.deblock_macroblock(address);
    front.filtered_rows = static_cast<int>(front.finished.size());
}

} // namespace vorn::h264
