// The picture parameter set (H.264, 7.3.2.2), as far as the profiles that the decoder serves read it.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"

#include <array>
#include <vector>

namespace vorn::h264 {

inline constexpr int kMaxPps = 256;
inline constexpr int kMaxSliceGroups = 8;
inline constexpr int kMaxMapUnits = 36864; // the largest frame of the levels, in macroblocks

enum SliceGroupMapType : std::uint32_t {
    kMapInterleaved = 0,
    kMapDispersed = 1,
    kMapForeground = 2,
    kMapBoxOut = 3,
    kMapRasterScan = 4,
    kMapWipe = 5,
    kMapExplicit = 6,
};

struct PPS {
    bool Valid = false;
    std::uint32_t pic_parameter_set_id = 0;
    std::uint32_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    std::uint32_t num_slice_groups_minus1 = 0;
    std::uint32_t slice_group_map_type = 0;
    std::array<std::uint32_t, kMaxSliceGroups> run_length_minus1{};
    std::array<std::uint32_t, kMaxSliceGroups> top_left{};
    std::array<std::uint32_t, kMaxSliceGroups> bottom_right{};
    bool slice_group_change_direction_flag = false;
    std::uint32_t slice_group_change_rate_minus1 = 0;
    std::uint32_t pic_size_in_map_units_minus1 = 0;
    std::vector<std::uint8_t> slice_group_id;
    std::uint32_t num_ref_idx_l0_active_minus1 = 0;
    std::uint32_t num_ref_idx_l1_active_minus1 = 0;
    bool weighted_pred_flag = false;
    std::uint32_t weighted_bipred_idc = 0;
    std::int32_t pic_init_qp_minus26 = 0;
    std::int32_t pic_init_qs_minus26 = 0;
    std::int32_t chroma_qp_index_offset = 0;
    bool deblocking_filter_control_present_flag = false;
    bool constrained_intra_pred_flag = false;
    bool redundant_pic_cnt_present_flag = false;

    bool operator==(const PPS&) const = default;
};

// Reads a set whatever its values: a slice that uses one outside the standard's ranges is refused when it uses it, and
// the other slices decode. Refused are only ids and sizes beyond the tables, and a set cut short.
void InterpretPPS(Bitstream& bits, PPS& pps);

// Refuse a slice whose set holds a value outside the standard's ranges (7.4.2.2) that the slice takes: every slice
// takes the initial QP, the chroma QP offset and an explicit slice group map, SP and SI slices the initial QS.
void check_pps_for_slice(const PPS& pps);
void check_pps_qs(const PPS& pps);

} // namespace vorn::h264
