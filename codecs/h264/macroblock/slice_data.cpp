/*
 * Sets up a slice's decoding and does the work common to its macroblocks, whichever entropy coder
 * reads them. decode_slice_data builds one MbDecoder for the slice and hands it to the partition's
 * reader. The CABAC and CAVLC loops then call start_macroblock, parse and reconstruct, and end
 * with finish_macroblock. The neighbour pointers and addresses stored at the start serve the later
 * position lookups, so those lookups depend on start_macroblock having run for the current
 * address.
 */
#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/kernels/quant_tables.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/support/error.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// Another slice's macroblock counts as absent, so prediction and context selection stay within the
// slice. A negative address marks a position outside the picture.
Macroblock* mb_is_available(MbDecoder& m, int address)
{
    if (address < 0)
        return nullptr;
    Macroblock& candidate = m.decoder.mb_data[address];
    return candidate.slice_nr == m.slice.num_dec_slices ? &candidate : nullptr;
}

} // namespace

namespace {

// True when no 8x8 quarter has motion split more finely than 8x8.
bool MotionBy8x8(const MbDecoder& m)
{
    const Macroblock& mb = *m.mb;
    const bool inferred = m.decoder.active_sps->direct_8x8_inference_flag;
    const bool bSlice = m.header.slice_type == B_SLICE;
    switch (mb.mb_type) {
    case kInter16x16:
    case kInter16x8:
    case kInter8x16:
        return true;
    case kSkipOrDirect:
        return !bSlice || inferred;
    case kInter8x8:
        // In B slices, sub types 1 to 3 cover a whole 8x8 block and 0 is direct, which needs the
        // inference flag; in P slices only 0 is unsplit. A B macroblock with sub types 1, 3, 2, 4
        // therefore gives false.
        return std::all_of(std::begin(m.sub_mb_type), std::end(m.sub_mb_type), [&](int sub) {
            return bSlice ? (sub >= 1 && sub <= 3) || (sub == 0 && inferred) : sub == 0;
        });
    default:
        return false;
    }
}

} // namespace

void finish_macroblock(MbDecoder& m)
{
    m.mb->motion_by_8x8 = MotionBy8x8(m);
    // Together with a non-negative slice_nr, the cleared flag makes a second start_macroblock on
    // this address fail its Require.
    m.mb->ei_flag = false;
    m.mb->qpc = chroma_qp(m.mb->qp, m.pps.chroma_qp_index_offset);
    ++m.decoder.current.num_dec_mb;
    ercStoreMbMotion(m);
    // Comes last, after the fields above are filled in for this macroblock.
    deblock_behind(m.decoder, m.picture, m.address);
}

namespace {

// 6.4.12.1: outside MBAFF frames a position lies in the macroblock or in one of its four neighbours, by the side it
// falls on. `Size` is the component's width and height of a macroblock.
template <int Size>
NeighbourPosition get_neighbour_fast(const MbDecoder& m, int xN, int yN)
{
    // Positions below the macroblock, or to its right at yN >= 0, match no branch and keep the
    // default neighbour.
    NeighbourPosition n;
    if (xN < 0 && yN < 0) {
        n = {m.mbD, m.mb_addr_d};
    } else if (xN < 0 && yN < Size) {
        n = {m.left_mb, m.mb_addr_a};
    } else if (xN < Size && yN < 0) {
        n = {m.up_mb, m.mb_addr_b};
    } else if (xN < Size && yN < Size) {
        n = {m.mb, m.address};
    } else if (yN < 0) {
        n = {m.mbC, m.mb_addr_c};
    }
    // Sizes are powers of two and xN, yN >= -1: a mask is the modulo.
    n.x = (xN + Size) & (Size - 1);
    // With Size 16, (-1, 5) gives x 15, y 5 in the left macroblock, and (16, -1) gives x 0, y 15
    // in mbC.
    n.y = (yN + Size) & (Size - 1);
    return n;
}

} // namespace

NeighbourPosition MbDecoder::get_neighbour_luma(int xN, int yN) const
{
    return mbaff ? get_neighbour_mbaff(*this, xN, yN, false) : get_neighbour_fast<kMbSize>(*this, xN, yN);
}

NeighbourPosition MbDecoder::get_neighbour_chroma(int xN, int yN) const
{
    return mbaff ? get_neighbour_mbaff(*this, xN, yN, true) : get_neighbour_fast<kMbSize / 2>(*this, xN, yN);
}

namespace {

void check_neighbours_available(MbDecoder& m, int address)
{
    const int width = m.decoder.geometry.PicWidthInMbs;
    m.mb_x = address % width;
    m.mb_y = address / width;
    m.pix_y = 16 * m.mb_y;
    m.pix_c_y = 8 * m.mb_y;
    m.refY = m.mb_y;
    const bool left = m.mb_x > 0;
    const bool right = m.mb_x < width - 1;
    m.mb_addr_a = left ? address - 1 : -1;
    // Negative throughout the top row, as are the two diagonal addresses below, so no separate
    // test for the row is needed.
    m.mb_addr_b = address - width;
    m.mb_addr_c = right ? address - width + 1 : -1;
    m.mb_addr_d = left ? address - width - 1 : -1;
    m.left_mb = mb_is_available(m, m.mb_addr_a);
    m.up_mb = mb_is_available(m, m.mb_addr_b);
    m.mbC = mb_is_available(m, m.mb_addr_c);
    m.mbD = mb_is_available(m, m.mb_addr_d);
}

} // namespace

void start_macroblock(MbDecoder& m, int address)
{
    m.address = address;
    m.mb = &m.decoder.mb_data[address];
    // A macroblock is decoded once: its row may be filtered already. (The look-ahead of an MBAFF pair starts its
    // macroblocks again before either is finished.)
    Require(m.mb->slice_nr < 0 || m.mb->ei_flag);
    *m.mb = Macroblock{};
    // Must follow the reset above, which would wipe it; neighbour lookups compare this number.
    m.mb->slice_nr = m.slice.num_dec_slices;
    m.slice.current_mb_nr = address;
    m.mb->qp = m.qp;
    m.mb->filter_idc = static_cast<int>(m.header.disable_deblocking_filter_idc);
    m.mb->switching_slice = m.header.slice_type == SP_SLICE || m.header.slice_type == SI_SLICE;
    m.mb->filter_alpha_offset = m.header.FilterOffsetA;
    m.mb->filter_beta_offset = m.header.FilterOffsetB;
    m.motion_done = 0;
    m.mb_coeffs.reset_coefficients();
    if (m.mbaff)
        start_pair(m, address);
    else
        check_neighbours_available(m, address);
    init_macroblock_motion(m);
}

void init_macroblock_motion(MbDecoder& m)
{
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx)
            m.Motion(bx, by) = BlockMotion{};
}

int decode_slice_data(H264DecoderObject& decoder)
{
    Slice& slice = decoder.currentSlice;
    MbDecoder m(decoder, slice, slice.header, *decoder.active_pps, *decoder.current.current_picture);
    m.qp = slice.header.qp;
    m.mbaff = slice.header.MbaffFrameFlag;
    // In MBAFF frames first_mb_in_slice counts pairs, so 10 means macroblock 20. The check keeps
    // the first index into mb_data within the picture.
    Require(static_cast<int>(slice.header.first_mb_in_slice) * (m.mbaff ? 2 : 1) < decoder.geometry.PicSizeInMbs);
    DataPartition& partition = slice.partArr[0];
    partition.bitstream->frame_bitoffset = slice.header.header_bits;
    partition.read_slice_data(m);
    return kOk;
}

} // namespace vorn::h264
