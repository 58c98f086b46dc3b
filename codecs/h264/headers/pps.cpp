/*
 * Parses a picture parameter set and, separately, tests the values in it that a slice depends on.
 * InterpretPPS reads the fields in coded order and calls ReadSliceGroups when the set has more
 * than one group. Valid is set last, after the overrun test, so a refused set stays marked as not
 * valid. The two check functions read no bits: they work on a set that has been parsed and refuse
 * through Require.
 */
#include "codecs/h264/headers/pps.h"

#include <algorithm>
#include <bit>

namespace vorn::h264 {

namespace {

constexpr int kQpRangeBelow26 = -26;
constexpr int kQpRangeAbove26 = 25;
constexpr int kChromaQpOffsetLimit = 12;

void ReadSliceGroups(Bitstream& bits, PPS& pps)
{
    // At most 8, because InterpretPPS bounds the coded count, so the loops below stay inside the
    // per-group arrays.
    const std::uint32_t groups = pps.num_slice_groups_minus1 + 1;
    pps.slice_group_map_type = ue_v(bits, kMapExplicit);
    switch (pps.slice_group_map_type) {
    case kMapInterleaved:
        for (std::uint32_t group = 0; group < groups; ++group)
            pps.run_length_minus1[group] = ue_v(bits, kMaxMapUnits - 1);
        break;
    case kMapForeground:
        // The last group has no rectangle: it is the background that the others leave. Three
        // groups code two rectangles.
        for (std::uint32_t group = 0; group + 1 < groups; ++group) {
            pps.top_left[group] = ue_v(bits, kMaxMapUnits - 1);
            pps.bottom_right[group] = ue_v(bits, kMaxMapUnits - 1);
        }
        break;
    case kMapBoxOut:
    case kMapRasterScan:
    case kMapWipe:
        pps.slice_group_change_direction_flag = u_1(bits);
        pps.slice_group_change_rate_minus1 = ue_v(bits, kMaxMapUnits - 1);
        break;
    case kMapExplicit: {
        pps.pic_size_in_map_units_minus1 = ue_v(bits, kMaxMapUnits - 1);
        // Enough bits for the highest group number: 3 groups give bit_width(2) = 2 bits, 8 groups
        // give 3.
        const int width = std::bit_width(pps.num_slice_groups_minus1);
        // The size was bounded by kMaxMapUnits when read, which also limits this allocation.
        pps.slice_group_id.resize(pps.pic_size_in_map_units_minus1 + 1);
        for (std::uint8_t& id : pps.slice_group_id)
            id = static_cast<std::uint8_t>(u_v(width, bits));
        break;
    }
    default:
        break;
    }
}

} // namespace

void InterpretPPS(Bitstream& bits, PPS& pps)
{
    // Clears what an earlier set left, since fields that this set does not code are not written
    // below.
    pps = PPS{};
    pps.pic_parameter_set_id = ue_v(bits, kMaxPps - 1);
    pps.seq_parameter_set_id = ue_v(bits, 31);
    pps.entropy_coding_mode_flag = u_1(bits);
    pps.bottom_field_pic_order_in_frame_present_flag = u_1(bits);
    pps.num_slice_groups_minus1 = ue_v(bits, kMaxSliceGroups - 1);
    if (pps.num_slice_groups_minus1 > 0)
        ReadSliceGroups(bits, pps);
    pps.num_ref_idx_l0_active_minus1 = ue_v(bits);
    pps.num_ref_idx_l1_active_minus1 = ue_v(bits);
    pps.weighted_pred_flag = u_1(bits);
    pps.weighted_bipred_idc = u_v(2, bits);
    pps.pic_init_qp_minus26 = se_v(bits);
    pps.pic_init_qs_minus26 = se_v(bits);
    pps.chroma_qp_index_offset = se_v(bits);
    pps.deblocking_filter_control_present_flag = u_1(bits);
    pps.constrained_intra_pred_flag = u_1(bits);
    pps.redundant_pic_cnt_present_flag = u_1(bits);
    // One test covers the reads above; Valid must not be set before it.
    Require(!bits.Overrun());
    pps.Valid = true;
}

void check_pps_for_slice(const PPS& pps)
{
    // The bounds keep the initial QP, 26 plus this value, within 0..51.
    Require(pps.pic_init_qp_minus26 >= kQpRangeBelow26 && pps.pic_init_qp_minus26 <= kQpRangeAbove26);
    Require(pps.chroma_qp_index_offset >= -kChromaQpOffsetLimit && pps.chroma_qp_index_offset <= kChromaQpOffsetLimit);
    // An id can be coded above the last group: with 3 groups, 2 bits can also hold 3.
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type == kMapExplicit)
        Require(std::ranges::all_of(pps.slice_group_id,
                                    [&pps](std::uint8_t id) { return id <= pps.num_slice_groups_minus1; }));
}

// SP and SI slices also take the initial QS.
void check_pps_qs(const PPS& pps)
{
    Require(pps.pic_init_qs_minus26 >= kQpRangeBelow26 && pps.pic_init_qs_minus26 <= kQpRangeAbove26);
}

} // namespace vorn::h264
