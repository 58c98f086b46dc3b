#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/macroblock/deblock_strength.h"
#include "codecs/h264/macroblock/partitions.h"

#include <cstdlib>

namespace vorn::h264 {

int MotionStrength(const BlockMotion& p, const BlockMotion& q, const VectorTest& differ)
{
    auto identity = [](const BlockMotion& b, int list) {
        return b.ref_idx[list] >= 0 ? b.ref_pic_id[list] : kNoReference;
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

bool LumaCoded(const Macroblock& mb, int raster)
{
    return (mb.coded_block_bits >> raster) & 1;
}

struct EdgeFilter {
    H264DecoderObject& decoder;
    StorablePicture& picture;

    void FilterMacroblock(int address);
    // Filters edge `edge` of the macroblock at (mbX, mbY); edge 0 borders the macroblock to its left or above.
    void FilterEdge(int mbX, int mbY, bool vertical, int edge);
};

void EdgeFilter::FilterEdge(int mbX, int mbY, bool vertical, int edge)
{
    const int width = decoder.geometry.PicWidthInMbs;
    const int pX = edge == 0 && vertical ? mbX - 1 : mbX;
    const int pY = edge == 0 && !vertical ? mbY - 1 : mbY;
    const Macroblock& q = decoder.mb_data[mbY * width + mbX];
    const Macroblock& p = decoder.mb_data[pY * width + pX];
    // 8.7.2.1: the macroblocks of SP and SI slices filter as intra ones.
    const bool field = picture.structure != FRAME;
    const bool intra = IsIntraType(p.mb_type) || IsIntraType(q.mb_type) || p.switching_slice || q.switching_slice;
    // A 16x16 partition or a P skip moves as one block.
    auto oneMotion = [](const Macroblock& mb) {
        return mb.mb_type == kInter16x16 || (mb.mb_type == kSkipOrDirect && mb.quarter_pred_dir[0] == kPredL0);
    };
    // Inside a macroblock of one partition only the coefficients tell the edges apart.
    const bool uniform = &p == &q && (oneMotion(q) || (edge % 2 == 1 && q.motion_by_8x8));
    // Between two such macroblocks every segment compares the same two motions: the first comparison serves all.
    const bool sharedMotion = oneMotion(p) && oneMotion(q);
    int sharedStrength = -1;
    if (uniform && !intra && (q.coded_block_bits & 0xFFFF) == 0)
        return;

    std::uint8_t strength[16];
    bool any = intra;
    if (intra) {
        // Horizontal edges between field macroblocks join lines of one parity: they take 3, not 4.
        std::fill_n(strength, 16, static_cast<std::uint8_t>(edge == 0 && (vertical || !field) ? 4 : 3));
    }
    for (int k = 0; k < 4 && !intra; ++k) {
        // The 4x4 blocks on either side of segment k: block column and row within their macroblocks.
        const int qx = vertical ? edge : k;
        const int qy = vertical ? k : edge;
        const int px = vertical ? (edge + 3) % 4 : k;
        const int py = vertical ? k : (edge + 3) % 4;
        int bS = 0;
        if (LumaCoded(q, 4 * qy + qx) || LumaCoded(p, 4 * py + px)) {
            bS = 2;
        } else if (sharedStrength >= 0) {
            bS = sharedStrength;
        } else if (!uniform) {
            const BlockMotion& pm = picture.Motion(4 * pX + px, 4 * pY + py);
            const BlockMotion& qm = picture.Motion(4 * mbX + qx, 4 * mbY + qy);
            const bool same = pm.VectorBits() == qm.VectorBits() && (pm.ref_idx[0] >= 0) == (qm.ref_idx[0] >= 0) &&
                              (pm.ref_idx[1] >= 0) == (qm.ref_idx[1] >= 0) && pm.ref_pic_id[0] == qm.ref_pic_id[0] &&
                              pm.ref_pic_id[1] == qm.ref_pic_id[1];
            bS = same ? 0 : MotionStrength(pm, qm, {field ? kFieldVerticalLimit : kVectorLimit});
            if (sharedMotion)
                sharedStrength = bS;
        }
        std::fill_n(strength + 4 * k, 4, static_cast<std::uint8_t>(bS));
        any = any || bS != 0;
    }
    if (!any)
        return;

    Plane& luma = picture.planes[0];
    const std::ptrdiff_t across = vertical ? 1 : luma.stride;
    const std::ptrdiff_t along = vertical ? luma.stride : 1;
    std::uint8_t* q0 = luma.Row(16 * mbY + (vertical ? 0 : 4 * edge)) + 16 * mbX + (vertical ? 4 * edge : 0);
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
        std::uint8_t* c0 = plane.Row(8 * mbY + (vertical ? 0 : 2 * edge)) + 8 * mbX + (vertical ? 2 * edge : 0);
        filter_chroma_edge(c0, cAcross, cAlong, strength, deblock_index(chromaAverage, q.filter_alpha_offset),
                           deblock_index(chromaAverage, q.filter_beta_offset));
    }
}

void EdgeFilter::FilterMacroblock(int address)
{
    const Macroblock& mb = decoder.mb_data[address];
    if (mb.filter_idc == 1)
        return;
    const int width = decoder.geometry.PicWidthInMbs;
    const int mbX = address % width;
    const int mbY = address / width;
    // With idc 2 the filter stops at the slice's own edges.
    auto filtersAcross = [&](int neighbour) {
        return mb.filter_idc == 0 || decoder.mb_data[neighbour].slice_nr == mb.slice_nr;
    };
    if (mbX > 0 && filtersAcross(address - 1))
        FilterEdge(mbX, mbY, true, 0);
    for (int edge = 1; edge < 4; ++edge)
        FilterEdge(mbX, mbY, true, edge);
    if (mbY > 0 && filtersAcross(address - width))
        FilterEdge(mbX, mbY, false, 0);
    for (int edge = 1; edge < 4; ++edge)
        FilterEdge(mbX, mbY, false, edge);
}

} // namespace

void deblock_picture(H264DecoderObject& decoder, StorablePicture& picture)
{
    if (picture.mb_aff_frame_flag) {
        deblock_mbaff_frame(decoder, picture);
        return;
    }
    EdgeFilter filter{decoder, picture};
    for (int address = 0; address < decoder.geometry.PicSizeInMbs; ++address)
        filter.FilterMacroblock(address);
}

} // namespace vorn::h264
