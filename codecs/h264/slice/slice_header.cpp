/*
 * Parses a slice header from the bitstream in two steps. read_first_part_of_slice_header yields
 * the picture parameter set id, with which the caller picks the sets that
 * read_rest_of_slice_header needs. The caller also has to fill in idr_flag and nal_ref_idc
 * beforehand, because they decide which elements are present. The syntax has no markers, so the
 * order of the reads is the format itself: an element skipped or read too often shifts everything
 * behind it. Later reads lean on earlier fields, such as the slice type, the field flag and the
 * reference counts.
 */
#include "codecs/h264/slice/slice_header.h"

#include "codecs/h264/decoder.h"

#include <algorithm>
#include <bit>

namespace vorn::h264 {

namespace {

// Codes 5 to 9 repeat types 0 to 4, so the remainder by this count gives the type.
constexpr int kSliceTypes = 5;
constexpr int kMaxSliceTypeCode = 9;
constexpr int kMaxCabacInitIdc = 2;
// Bounds the coded delta as well as the resulting quantiser.
constexpr int kMaxSliceQp = 51;
constexpr int kMaxFilterOffsetDiv2 = 6;
constexpr int kMaxFilterIdc = 2;
// Both the terminating command and the highest one accepted.
constexpr std::uint32_t kEndOfReordering = 3;
constexpr std::uint32_t kMaxMmco = 6;
constexpr std::uint32_t kMaxWeightDenom = 7;
// Coded weights and offsets run from -128 to 127.
constexpr int kWeightLimit = 128;

// Fills the list with the commands in coded order, without the terminating one. A flag of 0 leaves
// it empty.
void read_reordering_commands(Bitstream& bits, int activeCount, std::vector<ReorderingCommand>& commands)
{
    commands.clear();
    if (!u_1(bits)) // ref_pic_list_reordering_flag
        return;
    // Every command but the final 3 fills a place of the list, which has num_ref_idx_lX_active places (7.4.3.1):
    // with the final one, num_ref_idx_lX_active + 1 commands at most. This also bounds the loop.
    for (;;) {
        ReorderingCommand command;
        command.remapping_of_pic_nums_idc = ue_v(bits);
        if (command.remapping_of_pic_nums_idc > kEndOfReordering) {
            error(500, "Invalid remapping_of_pic_nums_idc command");
            Refuse();
        }
        if (command.remapping_of_pic_nums_idc == kEndOfReordering)
            return;
        // Tested after the terminator, so a full list may still be closed. With 2 active places,
        // two commands and the final 3 pass, while a third command is refused.
        if (static_cast<int>(commands.size()) >= activeCount)
            Refuse(kTooManyCommands);
        command.value = ue_v(bits);
        // Checked before storing, so that a command read past the end of the data does not enter
        // the list.
        Require(!bits.Overrun());
        commands.push_back(command);
    }
}

// ref_pic_list_reordering() (7.3.3.1): list 0 for P, SP and B slices, list 1 for B slices.
void read_ref_pic_list_reordering(Bitstream& bits, SliceHeader& header)
{
    for (int list = 0; list < 2; ++list) {
        // Cleared even when the slice type codes no commands, so that a reused header keeps none
        // from an earlier slice.
        header.reordering[list].clear();
        if (list < (header.slice_type == B_SLICE ? 2 : IsIntraSlice(header.slice_type) ? 0 : 1))
            read_reordering_commands(bits, header.num_ref_idx_active[list], header.reordering[list]);
    }
}

// The weights of every index of both lists that the slice does not code: 1 << denominator, offset 0 (7.4.3.2).
void set_default_weights(PredWeightTable& table)
{
    // Needs the denominators already read. Denominator 5 gives a weight of 32; denominator 7 gives
    // 128, one more than a coded weight can be, so these values do not fit a signed byte.
    const int lumaDefault = 1 << table.luma_log2_weight_denom;
    const int chromaDefault = 1 << table.chroma_log2_weight_denom;
    for (auto& list : table.weights)
        list.fill({{lumaDefault, chromaDefault, chromaDefault}, {0, 0, 0}});
}

// Overwrites only the entries whose flag is set; the others keep the defaults put there before.
// One flag covers luma, a second covers both chroma components. count must not exceed kMaxRefIdx,
// which ReadReferenceCounts sees to.
void ReadWeights(Bitstream& bits, int count, std::array<WeightEntry, kMaxRefIdx>& list)
{
    for (int i = 0; i < count; ++i) {
        if (u_1(bits)) {
            list[i].weight[0] = se_v(bits, -kWeightLimit, kWeightLimit - 1);
            list[i].offset[0] = se_v(bits, -kWeightLimit, kWeightLimit - 1);
        }
        if (u_1(bits)) {
            for (int c = 1; c < 3; ++c) {
                list[i].weight[c] = se_v(bits, -kWeightLimit, kWeightLimit - 1);
                list[i].offset[c] = se_v(bits, -kWeightLimit, kWeightLimit - 1);
            }
        }
    }
}

void read_pred_weight_table(Bitstream& bits, SliceHeader& header)
{
    PredWeightTable& table = header.pred_weight_table;
    table.luma_log2_weight_denom = ue_v(bits, kMaxWeightDenom);
    table.chroma_log2_weight_denom = ue_v(bits, kMaxWeightDenom);
    // Has to come after the denominators and before the coded weights, which replace part of it.
    set_default_weights(table);
    ReadWeights(bits, header.num_ref_idx_active[0], table.weights[0]);
    if (header.slice_type == B_SLICE)
        ReadWeights(bits, header.num_ref_idx_active[1], table.weights[1]);
    header.has_pred_weight_table = true;
}

void read_dec_ref_pic_marking(Bitstream& bits, SliceHeader& header)
{
    DecRefPicMarking& marking = header.marking;
    marking = DecRefPicMarking{};
    // An IDR picture codes two flags in place of the operation list, so operations stays empty.
    if (header.idr_flag) {
        marking.no_output_of_prior_pics_flag = u_1(bits);
        marking.long_term_reference_flag = u_1(bits);
        return;
    }
    marking.adaptive_ref_pic_buffering_flag = u_1(bits);
    if (!marking.adaptive_ref_pic_buffering_flag)
        return;
    for (;;) {
        MemoryManagementOperation operation;
        operation.memory_management_control_operation = ue_v(bits);
        const std::uint32_t mmco = operation.memory_management_control_operation;
        if (mmco > kMaxMmco) {
            error(500, "invalid memory_management_control_operation in buffer");
            Refuse();
        }
        // The end mark is recognised before the size check, so kMaxMmcoOperations operations
        // followed by 0 are accepted and one more operation is refused.
        if (mmco == 0)
            return;
        Require(marking.operations.size() < kMaxMmcoOperations && !bits.Overrun());
        // Operands depend on the operation, and those it does not use stay 0. Operation 3 takes
        // two, the picture number difference first and then the frame index; operation 5 takes
        // none.
        if (mmco == 1 || mmco == 3)
            operation.difference_of_pic_nums_minus1 = ue_v(bits);
        if (mmco == 2)
            operation.long_term_pic_num = ue_v(bits);
        if (mmco == 3 || mmco == 6)
            operation.long_term_frame_idx = ue_v(bits, 15);
        if (mmco == 4)
            operation.max_long_term_frame_idx_plus1 = ue_v(bits, 16);
        marking.operations.push_back(operation);
    }
}

void ReadPicOrderCount(Bitstream& bits, const SPS& sps, const PPS& pps, SliceHeader& header)
{
    // The extra delta for the bottom field exists only in frames, so field_pic_flag must be read
    // before this.
    const bool bottomDelta = pps.bottom_field_pic_order_in_frame_present_flag && !header.field_pic_flag;
    // Type 2, and type 1 with the always-zero flag, code nothing here. Elements that are not coded
    // keep what the header holds, which is 0 in a fresh SliceHeader.
    if (sps.pic_order_cnt_type == 0) {
        header.pic_order_cnt_lsb = u_v(static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4, bits);
        if (bottomDelta)
            header.delta_pic_order_cnt_bottom = se_v(bits);
    } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        header.delta_pic_order_cnt[0] = se_v(bits);
        if (bottomDelta)
            header.delta_pic_order_cnt[1] = se_v(bits);
    }
}

void ReadReferenceCounts(Bitstream& bits, const PPS& pps, SliceHeader& header)
{
    // 7.4.3 allows 32 indices in a field and 16 in a frame; the lists and weight tables hold 32 either way, also for a
    // slice that builds lists it does not use. The set's counts hold where the slice does not override them, and one
    // beyond the lists refuses a slice that takes it.
    static constexpr std::uint32_t kMostMinus1 = kMaxRefIdx - 1;
    // Capping before adding 1 keeps the largest 32-bit value from wrapping to 0: it yields 32.
    const auto count = [](std::uint32_t minus1) { return static_cast<int>(std::min(minus1, kMostMinus1)) + 1; };
    header.num_ref_idx_active = {count(pps.num_ref_idx_l0_active_minus1), count(pps.num_ref_idx_l1_active_minus1)};
    if (header.slice_type == P_SLICE || header.slice_type == SP_SLICE || header.slice_type == B_SLICE) {
        // An override replaces the set's counts, so a set with 40 as its value is refused only for
        // slices that rely on it.
        if (u_1(bits)) { // num_ref_idx_active_override_flag
            header.num_ref_idx_active[0] = ue_v(bits, kMaxRefIdx - 1) + 1;
            if (header.slice_type == B_SLICE)
                header.num_ref_idx_active[1] = ue_v(bits, kMaxRefIdx - 1) + 1;
        } else {
            Require(pps.num_ref_idx_l0_active_minus1 <= kMostMinus1);
            if (header.slice_type == B_SLICE)
                Require(pps.num_ref_idx_l1_active_minus1 <= kMostMinus1);
        }
    }
    // The counts of lists that the slice type does not use drop to 0, whatever the set says.
    if (header.slice_type != B_SLICE)
        header.num_ref_idx_active[1] = 0;
    if (IsIntraSlice(header.slice_type))
        header.num_ref_idx_active[0] = 0;
}

} // namespace

int bit_length(std::uint32_t v)
{
    return std::bit_width(v);
}

void read_first_part_of_slice_header(Bitstream& bits, SliceHeader& header)
{
    header.first_mb_in_slice = ue_v(bits, kMaxMapUnits - 1);
    header.slice_type = ue_v(bits, kMaxSliceTypeCode) % kSliceTypes;
    header.pic_parameter_set_id = ue_v(bits, kMaxPps - 1);
}

// Resets the optional parts that it may skip, such as the weight table flag, the marking and the
// filter offsets, because a skipped read writes nothing.
void read_rest_of_slice_header(Bitstream& bits, const SPS& sps, const PPS& pps, SliceHeader& header)
{
    header.frame_num = u_v(static_cast<int>(sps.log2_max_frame_num_minus4) + 4, bits);
    if (!sps.frame_mbs_only_flag) {
        header.field_pic_flag = u_1(bits);
        if (header.field_pic_flag)
            header.bottom_field_flag = u_1(bits);
    }
    // bottom_field_flag counts only when field_pic_flag is set, so a frame is a frame whatever it
    // holds.
    header.structure = !header.field_pic_flag ? FRAME : header.bottom_field_flag ? BOTTOM_FIELD : TOP_FIELD;
    header.MbaffFrameFlag = sps.mb_adaptive_frame_field_flag && !header.field_pic_flag;
    if (header.idr_flag)
        header.idr_pic_id = ue_v(bits, 65535);
    ReadPicOrderCount(bits, sps, pps, header);
    if (pps.redundant_pic_cnt_present_flag)
        header.redundant_pic_cnt = ue_v(bits, 127);
    check_pps_for_slice(pps);
    if (header.slice_type == B_SLICE)
        header.direct_spatial_mv_pred_flag = u_1(bits);
    // Must precede the reordering commands and the weight table, as both take their lengths from
    // these counts.
    ReadReferenceCounts(bits, pps, header);
    read_ref_pic_list_reordering(bits, header);
    const bool predictedSlice = header.slice_type == P_SLICE || header.slice_type == SP_SLICE;
    header.has_pred_weight_table = false;
    // The reserved weighted_bipred_idc 3 names neither explicit nor implicit weights: B slices then predict with the
    // default weights of 0.
    if ((pps.weighted_pred_flag && predictedSlice) || (pps.weighted_bipred_idc == 1 && header.slice_type == B_SLICE))
        read_pred_weight_table(bits, header);
    // Pictures that are not used for reference code no marking and are left with this empty one.
    header.marking = DecRefPicMarking{};
    if (header.nal_ref_idc != 0)
        read_dec_ref_pic_marking(bits, header);
    header.cabac_init_idc = 0;
    if (pps.entropy_coding_mode_flag && !IsIntraSlice(header.slice_type))
        header.cabac_init_idc = ue_v(bits, kMaxCabacInitIdc);
    // A set value of 2 and a delta of -5 give 26 + 2 - 5 = 23. The delta alone may be in range
    // while the sum is not, so the sum is checked too.
    header.qp = 26 + pps.pic_init_qp_minus26 + se_v(bits, -kMaxSliceQp, kMaxSliceQp);
    Require(header.qp >= 0 && header.qp <= kMaxSliceQp);
    if (header.slice_type == SP_SLICE)
        header.sp_for_switch_flag = u_1(bits);
    if (header.slice_type == SP_SLICE || header.slice_type == SI_SLICE) {
        check_pps_qs(pps);
        header.slice_qs = 26 + pps.pic_init_qs_minus26 + se_v(bits, -kMaxSliceQp, kMaxSliceQp);
        Require(header.slice_qs >= 0 && header.slice_qs <= kMaxSliceQp);
    }
    header.disable_deblocking_filter_idc = 0;
    header.FilterOffsetA = header.FilterOffsetB = 0;
    if (pps.deblocking_filter_control_present_flag) {
        header.disable_deblocking_filter_idc = ue_v(bits, kMaxFilterIdc);
        // With the filter off (1) no offsets are coded and they stay 0. Otherwise they are coded
        // halved: -3 means -6.
        if (header.disable_deblocking_filter_idc != 1) {
            header.FilterOffsetA = 2 * se_v(bits, -kMaxFilterOffsetDiv2, kMaxFilterOffsetDiv2);
            header.FilterOffsetB = 2 * se_v(bits, -kMaxFilterOffsetDiv2, kMaxFilterOffsetDiv2);
        }
    }
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= kMapBoxOut &&
        pps.slice_group_map_type <= kMapWipe) {
        // The field is just wide enough for the number of cycles that fills the whole map, rounded
        // up. For 99 units at rate 10 that is (99 + 9) / 10 = 10 cycles, which takes 4 bits.
        const std::uint32_t units = (sps.pic_width_in_mbs_minus1 + 1) * (sps.pic_height_in_map_units_minus1 + 1);
        const std::uint32_t rate = pps.slice_group_change_rate_minus1 + 1;
        header.slice_group_change_cycle = u_v(bit_length((units + rate - 1) / rate), bits);
    }
    // Catches a header that ran out of data in any of the reads above, before the position is
    // recorded as the start of the slice data.
    Require(!bits.Overrun());
    header.header_bits = bits.frame_bitoffset;
}

} // namespace vorn::h264
