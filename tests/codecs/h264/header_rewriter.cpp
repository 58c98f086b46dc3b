/*
 * Re-encodes the picture parameter sets and slice headers of an H.264 byte stream and copies the
 * slice data bit for bit behind the new headers. RewriteStream walks the NAL units in order: Learn
 * stores parameter sets as they were read, and RewriteSlice parses a slice against those stored
 * sets, converts it to the test writer's types, applies the Rewrite options and appends the old
 * data. Other units pass through unchanged. Parameter sets must come before the slices that use
 * them, or the parse throws. SlicesByPicture shares the same parsing but only reports where the
 * slices lie.
 */
#include "tests/codecs/h264/header_rewriter.h"

#include "codecs/h264/slice/slice_header.h"
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/units.h"
#include "tests/codecs/h264/writer/syntax.h"

#include <map>
#include <stdexcept>

namespace vorn::test::h264rw {
namespace {

using h264::Bitstream;

// The denominators of the explicit weights go through 0 to 5 from picture to picture: 0 takes the rounding-free
// path of 8.4.2.3. No weight passes 1.4 times its default, so that a pair sums inside the limit of 7.4.3.2.
constexpr int kDenominators = 6;

// Pictures 0, 1, ... 5 take denominators 0, 1, ... 5, and picture 6 starts again at 0.
int LumaLog2Denom(int picture)
{
    return picture % kDenominators;
}

// Runs downwards while luma runs upwards: pictures 0 to 5 take 3, 2, 1, 0, 5, 4. The two
// denominators of one picture therefore differ, and a mix-up of luma and chroma shows in the
// samples.
int ChromaLog2Denom(int picture)
{
    return (5 * picture + 3) % kDenominators;
}

// A weight of 20/32 to 44/32 of the default, or now and then a negative one.
int VariedWeight(int log2Denom, int v)
{
    // At denominator 5 this is -32 / 2 = -16, minus half the default. At denominator 0 the integer
    // division gives 0, so the weight is zero and not negative.
    if (v % 17 == 0)
        return -(1 << log2Denom) / 2;
    // At denominator 5 with v = 1: 32 * 21 >> 5 = 21, against a default of 32. At denominator 0
    // the shift leaves only 0 or 1.
    return ((1 << log2Denom) * (20 + v % 25)) >> 5;
}

// Throws, so a stream that breaks a precondition ends the whole call and no partly rewritten
// stream is returned.
void Check(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("the stream cannot be rewritten: ") + what);
}

// The parameter sets as read, and as the writer takes them.
struct Sets {
    // Keyed by parameter set id; a later set with the same id replaces the earlier one, so slices
    // are parsed with the latest set read before them.
    std::map<std::uint32_t, h264::SPS> sps;
    // Held as read, without the rewrite: the source's slice headers can be parsed only with the
    // flags they were coded under.
    std::map<std::uint32_t, h264::PPS> pps;
};

// Serves only the writing of slice headers, where it fixes field widths and which fields are
// present; the sequence parameter set unit itself is copied unchanged.
h264w::Sps WriterSps(const h264::SPS& sps)
{
    h264w::Sps w;
    w.id = static_cast<int>(sps.seq_parameter_set_id);
    w.log2MaxFrameNum = static_cast<int>(sps.log2_max_frame_num_minus4) + 4;
    w.pocType = static_cast<int>(sps.pic_order_cnt_type);
    w.log2MaxPocLsb = static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4;
    w.deltaPicOrderAlwaysZero = sps.delta_pic_order_always_zero_flag;
    w.widthMbs = static_cast<int>(sps.pic_width_in_mbs_minus1) + 1;
    w.heightMapUnits = static_cast<int>(sps.pic_height_in_map_units_minus1) + 1;
    w.frameMbsOnly = sps.frame_mbs_only_flag;
    w.mbaff = sps.mb_adaptive_frame_field_flag;
    return w;
}

// Undoes the "minus" codings of the syntax: pic_init_qp_minus26 of 2 becomes 28,
// num_ref_idx_l0_active_minus1 of 0 becomes 1. Throws on more than one slice group.
h264w::Pps WriterPps(const h264::PPS& pps)
{
    Check(pps.num_slice_groups_minus1 == 0, "slice groups");
    h264w::Pps w;
    w.id = static_cast<int>(pps.pic_parameter_set_id);
    w.spsId = static_cast<int>(pps.seq_parameter_set_id);
    w.cabac = pps.entropy_coding_mode_flag;
    w.bottomFieldPicOrderInFramePresent = pps.bottom_field_pic_order_in_frame_present_flag;
    w.refIdxL0Active = static_cast<int>(pps.num_ref_idx_l0_active_minus1) + 1;
    w.refIdxL1Active = static_cast<int>(pps.num_ref_idx_l1_active_minus1) + 1;
    w.weightedPred = pps.weighted_pred_flag;
    w.weightedBipredIdc = static_cast<int>(pps.weighted_bipred_idc);
    w.initQp = 26 + pps.pic_init_qp_minus26;
    w.initQs = 26 + pps.pic_init_qs_minus26;
    w.chromaQpOffset = pps.chroma_qp_index_offset;
    w.deblockingControlPresent = pps.deblocking_filter_control_present_flag;
    w.constrainedIntra = pps.constrained_intra_pred_flag;
    w.redundantPicCntPresent = pps.redundant_pic_cnt_present_flag;
    return w;
}

// The parameter set as it is to be written.
h264::PPS RewrittenPps(h264::PPS pps, const Rewrite& rewrite)
{
    // Takes effect together with the weight tables that RewriteSlice puts into B slices; one
    // without the other would make the headers unreadable.
    if (rewrite.explicitBipred)
        pps.weighted_bipred_idc = 1;
    if (!rewrite.deblocking.empty())
        pps.deblocking_filter_control_present_flag = true;
    return pps;
}

// Entry 0 of the parsed table is luma, 1 and 2 are the chroma planes. Both flags are set to true,
// so the stored values are written out explicitly for each active reference.
std::vector<h264w::Weight> WeightsAsRead(const h264::SliceHeader& header, int list)
{
    std::vector<h264w::Weight> weights;
    for (int index = 0; index < header.num_ref_idx_active[list]; ++index) {
        const h264::WeightEntry& entry = header.pred_weight_table.weights[list][index];
        h264w::Weight weight{true, entry.weight[0], entry.offset[0], true};
        for (int plane = 0; plane < 2; ++plane) {
            weight.chromaWeight[plane] = entry.weight[plane + 1];
            weight.chromaOffset[plane] = entry.offset[plane + 1];
        }
        weights.push_back(weight);
    }
    return weights;
}

// Weights that differ for each picture, list and reference index; every fourth luma entry and every third chroma
// entry is left out, and so takes the default weight.
std::vector<h264w::Weight> VariedWeights(int picture, int list, int count)
{
    std::vector<h264w::Weight> weights;
    for (int index = 0; index < count; ++index) {
        // Picture 1, list 1, index 2 gives v = 7 + 13 + 10 = 30: luma and chroma are both present,
        // the luma offset is 30 % 11 - 5 = 3 and the chroma offsets are 2 and -4.
        const int v = 7 * picture + 13 * list + 5 * index;
        h264w::Weight weight;
        weight.luma = v % 4 != 3;
        weight.lumaWeight = VariedWeight(LumaLog2Denom(picture), 3 * v);
        weight.lumaOffset = v % 11 - 5;
        weight.chroma = v % 3 != 2;
        for (int plane = 0; plane < 2; ++plane) {
            weight.chromaWeight[plane] = VariedWeight(ChromaLog2Denom(picture), v + 5 * plane);
            weight.chromaOffset[plane] = v * (plane + 2) % 9 - 4;
        }
        weights.push_back(weight);
    }
    return weights;
}

// Takes the parameter set the slice was read with, because the QP deltas are worked out against
// its initial values.
h264w::SliceHeader WriterHeader(const h264::SliceHeader& h, const h264::PPS& pps)
{
    h264w::SliceHeader w;
    w.firstMb = static_cast<int>(h.first_mb_in_slice);
    // A plain cast, so the parser's and the writer's slice types must keep the same numbering.
    w.type = static_cast<h264w::SliceType>(h.slice_type);
    w.nalRefIdc = h.nal_ref_idc;
    w.idr = h.idr_flag;
    w.idrPicId = static_cast<int>(h.idr_pic_id);
    w.frameNum = static_cast<int>(h.frame_num);
    w.field = h.field_pic_flag;
    w.bottom = h.bottom_field_flag;
    w.pocLsb = static_cast<int>(h.pic_order_cnt_lsb);
    w.deltaPocBottom = h.delta_pic_order_cnt_bottom;
    w.deltaPoc = h.delta_pic_order_cnt;
    w.redundantPicCnt = static_cast<int>(h.redundant_pic_cnt);
    w.directSpatial = h.direct_spatial_mv_pred_flag;
    // Counts are always written in full: the same as an absent override when they equal the defaults.
    w.activeL0 = h.num_ref_idx_active[0];
    w.activeL1 = h.num_ref_idx_active[1];
    std::vector<h264w::Reordering>* reorderings[] = {&w.reorderL0, &w.reorderL1};
    for (int list = 0; list < 2; ++list)
        for (const h264::ReorderingCommand& command : h.reordering[list])
            reorderings[list]->push_back(
                {static_cast<int>(command.remapping_of_pic_nums_idc), static_cast<int>(command.value)});
    if (h.has_pred_weight_table) {
        w.lumaLog2Denom = static_cast<int>(h.pred_weight_table.luma_log2_weight_denom);
        w.chromaLog2Denom = static_cast<int>(h.pred_weight_table.chroma_log2_weight_denom);
        w.weightsL0 = WeightsAsRead(h, 0);
        w.weightsL1 = WeightsAsRead(h, 1);
    }
    w.noOutputOfPriorPics = h.marking.no_output_of_prior_pics_flag;
    w.longTermReference = h.marking.long_term_reference_flag;
    // The writer tells adaptive marking by its operations; a flag set over no operation would stop the sliding
    // window, which an empty list does not.
    Check(!h.marking.adaptive_ref_pic_buffering_flag || !h.marking.operations.empty(), "empty adaptive marking");
    for (const h264::MemoryManagementOperation& op : h.marking.operations)
        w.mmcos.push_back({static_cast<int>(op.memory_management_control_operation),
                           static_cast<int>(op.difference_of_pic_nums_minus1), static_cast<int>(op.long_term_pic_num),
                           static_cast<int>(op.long_term_frame_idx),
                           static_cast<int>(op.max_long_term_frame_idx_plus1)});
    w.cabacInitIdc = static_cast<int>(h.cabac_init_idc);
    // The parsed header holds the absolute QP: 30 with pic_init_qp_minus26 = 2 gives a delta of 2.
    // The rewrite leaves the initial QP alone, so the delta also holds under the new parameter
    // set.
    w.qpDelta = h.qp - (26 + pps.pic_init_qp_minus26);
    w.spForSwitch = h.sp_for_switch_flag;
    w.qsDelta = h.slice_qs - (26 + pps.pic_init_qs_minus26);
    w.sliceGroupChangeCycle = static_cast<int>(h.slice_group_change_cycle);
    return w;
}

// The bits from `from` up to the rbsp_stop_one_bit, copied as they are.
void CopyBits(Bitstream& bits, int from, BitWriter& out)
{
    bits.frame_bitoffset = from;
    // Goes in pieces of at most 32 bits, so 70 bits are copied as 32, 32 and 6. It relies on u_v
    // moving the read position on.
    for (int left = bits.stop_bit - from; left > 0;) {
        const int count = std::min(left, 32);
        out.U(count, h264::u_v(count, bits));
        left -= count;
    }
}

// Keeps the bitstream beside its header, since RewriteSlice goes on to copy the slice data from
// it.
struct ReadSlice {
    h264::SliceHeader header;
    Bitstream bits;
};

ReadSlice ReadHeader(const Bytes& unit, const Sets& sets)
{
    ReadSlice slice;
    const h264::NaluPtr nalu = MakeNalu(unit);
    slice.bits.Load(*nalu);
    h264::SliceHeader& header = slice.header;
    // These three come from the NAL unit header and are set before parsing, as the slice header
    // syntax depends on them.
    header.nal_unit_type = nalu->nal_unit_type;
    header.nal_ref_idc = nalu->nal_reference_idc;
    header.idr_flag = nalu->nal_unit_type == h264::NALU_TYPE_IDR;
    h264::read_first_part_of_slice_header(slice.bits, header);
    // The first part of the header yields the picture parameter set id, which leads to the
    // sequence parameter set; the remaining fields can't be parsed without both.
    const auto pps = sets.pps.find(header.pic_parameter_set_id);
    Check(pps != sets.pps.end(), "a slice before its picture parameter set");
    const auto sps = sets.sps.find(pps->second.seq_parameter_set_id);
    Check(sps != sets.sps.end(), "a slice before its sequence parameter set");
    h264::read_rest_of_slice_header(slice.bits, sps->second, pps->second, header);
    return slice;
}

bool IsSlice(const Bytes& unit)
{
    // The low five bits are nal_unit_type: 0x65 gives 5, an IDR slice. The unit must not be empty,
    // which both callers check first.
    const int type = unit[0] & 31;
    return type == h264::NALU_TYPE_SLICE || type == h264::NALU_TYPE_IDR;
}

// Keeps the parameter sets of the unit when it is one; a picture parameter set is returned.
const h264::PPS* Learn(const Bytes& unit, Sets& sets)
{
    const int type = unit[0] & 31;
    if (type != h264::NALU_TYPE_SPS && type != h264::NALU_TYPE_PPS)
        return nullptr;
    Bitstream bits;
    bits.Load(*MakeNalu(unit));
    if (type == h264::NALU_TYPE_SPS) {
        h264::SPS sps;
        h264::InterpretSPS(bits, sps);
        sets.sps[sps.seq_parameter_set_id] = sps;
        return nullptr;
    }
    h264::PPS pps;
    h264::InterpretPPS(bits, pps);
    // The pointer leads into the map and shows the set as read; a later set with the same id
    // overwrites what it points to.
    return &(sets.pps[pps.pic_parameter_set_id] = pps);
}

// Parses with the old parameter set and writes for the new one. The picture number varies the
// weights, and the slice's place in its picture selects the deblocking entry.
Bytes RewriteSlice(const Bytes& unit, const Sets& sets, const Rewrite& rewrite, int picture, int sliceInPicture)
{
    ReadSlice slice = ReadHeader(unit, sets);
    const h264::SliceHeader& read = slice.header;
    const h264::PPS& oldPps = sets.pps.at(read.pic_parameter_set_id);
    const h264::PPS newPps = RewrittenPps(oldPps, rewrite);
    const h264w::Sps sps = WriterSps(sets.sps.at(oldPps.seq_parameter_set_id));
    h264w::SliceHeader header = WriterHeader(read, oldPps);
    if (rewrite.explicitBipred && read.slice_type == h264::B_SLICE) {
        header.lumaLog2Denom = LumaLog2Denom(picture);
        header.chromaLog2Denom = ChromaLog2Denom(picture);
        header.weightsL0 = VariedWeights(picture, 0, read.num_ref_idx_active[0]);
        header.weightsL1 = VariedWeights(picture, 1, read.num_ref_idx_active[1]);
    }
    // The parsed filter offsets are twice the coded div2 values, so halving restores them: -6 goes
    // back to -3.
    Deblocking deblocking{static_cast<int>(read.disable_deblocking_filter_idc), read.FilterOffsetA / 2,
                          read.FilterOffsetB / 2};
    // With three entries, slices 0 to 4 of a picture take entries 0, 1, 2, 0, 1.
    if (!rewrite.deblocking.empty())
        deblocking = rewrite.deblocking[static_cast<std::size_t>(sliceInPicture) % rewrite.deblocking.size()];

    // The writer writes every field up to the deblocking ones; these follow here with their offsets, and nothing
    // follows them without slice groups.
    h264w::Pps pps = WriterPps(newPps);
    // Changes this local copy only, so that WriteSliceHeader stops before the deblocking fields.
    // Left on, they would be written twice.
    pps.deblockingControlPresent = false;
    BitWriter out;
    h264w::WriteSliceHeader(out, sps, pps, header);
    if (newPps.deblocking_filter_control_present_flag) {
        out.Ue(static_cast<std::uint64_t>(deblocking.idc));
        // The syntax carries the two offsets only when idc is not 1, the value that turns the
        // filter off.
        if (deblocking.idc != 1)
            out.Se(deblocking.alphaDiv2).Se(deblocking.betaDiv2);
    }
    int dataStart = read.header_bits;
    if (newPps.entropy_coding_mode_flag) {
        // cabac_alignment_one_bit: the arithmetic decoder starts at a byte.
        while (!out.Aligned())
            out.Flag(true);
        // Skips the source's own alignment bits: a header of 53 bits has its data at bit 56, one
        // of 56 bits stays there. CAVLC data follows the header directly, at any bit.
        dataStart = (dataStart + 7) & ~7;
    }
    CopyBits(slice.bits, dataStart, out);
    return out.Unit(unit[0] & 31, read.nal_ref_idc);
}

} // namespace

// The stream is handled in one pass, so a slice sees just the parameter sets that came before it.
Bytes RewriteStream(const Bytes& stream, const Rewrite& rewrite)
{
    Sets sets;
    std::vector<Bytes> units;
    // Starts at -1 so that the first slice with first_mb_in_slice 0 opens picture 0.
    int picture = -1;
    int sliceInPicture = 0;
    for (const Bytes& unit : SplitAnnexB(stream)) {
        if (unit.empty())
            continue;
        if (const h264::PPS* pps = Learn(unit, sets)) {
            units.push_back(h264w::WritePps(WriterPps(RewrittenPps(*pps, rewrite))));
        } else if (IsSlice(unit)) {
            // A picture starts at macroblock 0, so the two fields of a frame count as two pictures
            // and take different weights.
            if (ReadHeader(unit, sets).header.first_mb_in_slice == 0) {
                ++picture;
                sliceInPicture = 0;
            }
            units.push_back(RewriteSlice(unit, sets, rewrite, picture, sliceInPicture++));
        } else {
            // Sequence parameter sets come through here as well, because Learn stores them but
            // returns null.
            units.push_back(unit);
        }
    }
    return h264w::AnnexB(units);
}

// Throws when the first slice met does not start at macroblock 0, as there is no picture yet to
// put it in.
std::vector<std::vector<SliceUnit>> SlicesByPicture(const std::vector<Bytes>& units)
{
    Sets sets;
    std::vector<std::vector<SliceUnit>> pictures;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].empty())
            continue;
        Learn(units[i], sets);
        if (!IsSlice(units[i]))
            continue;
        const h264::SliceHeader header = ReadHeader(units[i], sets).header;
        if (header.first_mb_in_slice == 0)
            pictures.emplace_back();
        Check(!pictures.empty(), "a picture without its first slice");
        // The index counts all entries of the argument, empty and non-slice units too: after two
        // parameter sets the first slice has index 2.
        pictures.back().push_back({i, static_cast<int>(header.first_mb_in_slice), header.slice_type, header.nal_ref_idc,
                                   header.MbaffFrameFlag, static_cast<int>(header.pic_order_cnt_lsb)});
    }
    return pictures;
}

} // namespace vorn::test::h264rw
