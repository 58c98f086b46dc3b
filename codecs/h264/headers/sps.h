// The sequence parameter set and its video usability information (H.264, 7.3.2.1 and E.1). Values are as coded: those
// that the picture decoder depends on are checked when it activates the set.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"

#include <array>

namespace vorn::h264 {

inline constexpr int kMaxSps = 32;
inline constexpr int kMaxPocCycle = 255;

enum Profile : std::uint32_t {
    H264PROFILE_BASELINE = 66,
    H264PROFILE_MAIN = 77,
    H264PROFILE_EXTENDED = 88,
    H264PROFILE_HIGH = 100,
    H264PROFILE_HIGH_10 = 110,
    H264PROFILE_HIGH_422 = 122,
    H264PROFILE_HIGH_444 = 144,
};

// Read as far as the timing information, and the buffering limits of the bitstream restriction after it.
struct VUI {
    bool aspect_ratio_info_present_flag = false;
    std::uint32_t aspect_ratio_idc = 0;
    std::uint32_t sar_width = 0;
    std::uint32_t sar_height = 0;
    bool overscan_info_present_flag = false;
    bool overscan_appropriate_flag = false;
    bool video_signal_type_present_flag = false;
    std::uint32_t video_format = 0;
    bool video_full_range_flag = false;
    bool colour_description_present_flag = false;
    std::uint32_t colour_primaries = 0;
    std::uint32_t transfer_characteristics = 0;
    std::uint32_t matrix_coefficients = 0;
    bool chroma_loc_info_present_flag = false;
    std::uint32_t chroma_sample_loc_type_top_field = 0;
    std::uint32_t chroma_sample_loc_type_bottom_field = 0;
    bool timing_info_present_flag = false;
    std::uint32_t num_units_in_tick = 0;
    std::uint32_t time_scale = 0;
    bool fixed_frame_rate_flag = false;
    bool bitstream_restriction_flag = false; // only when the VUI could be read up to its end
    std::uint32_t max_num_reorder_frames = 0;
    std::uint32_t max_dec_frame_buffering = 0;

    bool operator==(const VUI&) const = default;
};

struct HRD {
    static constexpr int kMaxSchedules = 32;

    int cpb_cnt_minus1 = 0;
    std::uint32_t bit_rate_scale = 0;
    std::uint32_t cpb_size_scale = 0;
    std::array<std::uint32_t, kMaxSchedules> bit_rate_value_minus1{};
    std::array<std::uint32_t, kMaxSchedules> cpb_size_value_minus1{};
    std::array<bool, kMaxSchedules> cbr_flag{};
    std::uint32_t initial_cpb_removal_delay_length_minus1 = 0;
    std::uint32_t cpb_removal_delay_length_minus1 = 0;
    std::uint32_t dpb_output_delay_length_minus1 = 0;
    std::uint32_t time_offset_length = 0;
};

enum class ScalingListState : std::uint8_t {
    NotRead,
    Inferred, // the default or the fall-back list
    Coded,
};

// In raster order.
using ScalingList4x4 = std::array<std::uint8_t, 16>;
using ScalingList8x8 = std::array<std::uint8_t, 64>;

struct SPS {
    bool Valid = false;
    std::uint32_t profile_idc = 0;
    bool constraint_set0_flag = false;
    bool constraint_set1_flag = false;
    bool constraint_set2_flag = false;
    bool constraint_set3_flag = false;
    std::uint32_t level_idc = 0;
    std::uint32_t seq_parameter_set_id = 0;

    std::uint32_t chroma_format_idc = 0;
    bool separate_colour_plane_flag = false;
    std::uint32_t bit_depth_luma = 0;
    std::uint32_t bit_depth_chroma = 0;
    bool qpprime_y_zero_transform_bypass_flag = false;
    bool seq_scaling_matrix_present_flag = false;
    std::array<ScalingListState, 8> scaling_list_state{};
    std::array<ScalingList4x4, 6> scaling_list_4x4{}; // intra Y, Cb, Cr, then inter
    std::array<ScalingList8x8, 2> scaling_list_8x8{}; // intra Y, inter Y

    std::uint32_t log2_max_frame_num_minus4 = 0;
    std::uint32_t pic_order_cnt_type = 0;
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    bool delta_pic_order_always_zero_flag = false;
    std::int32_t offset_for_non_ref_pic = 0;
    std::int32_t offset_for_top_to_bottom_field = 0;
    int num_ref_frames_in_pic_order_cnt_cycle = 0;
    std::array<std::int32_t, kMaxPocCycle> offset_for_ref_frame{};

    std::uint32_t num_ref_frames = 0;
    bool gaps_in_frame_num_value_allowed_flag = false;
    std::uint32_t pic_width_in_mbs_minus1 = 0;
    std::uint32_t pic_height_in_map_units_minus1 = 0;
    bool frame_mbs_only_flag = false;
    bool mb_adaptive_frame_field_flag = false;
    bool direct_8x8_inference_flag = false;
    bool frame_cropping_flag = false;
    std::uint32_t frame_crop_left_offset = 0;
    std::uint32_t frame_crop_right_offset = 0;
    std::uint32_t frame_crop_top_offset = 0;
    std::uint32_t frame_crop_bottom_offset = 0;
    bool vui_parameters_present_flag = false;
    VUI vui;

    bool operator==(const SPS&) const = default;
};

// The part of the coded frame that is meant to be seen, in luma samples.
struct CropWindow {
    std::int64_t left;
    std::int64_t top;
    std::int64_t width;
    std::int64_t height;
};

std::unique_ptr<SPS> AllocSPS();

// Refuses a set that ends before its VUI, or whose cycle of offsets does not fit.
void InterpretSPS(Bitstream& bits, SPS& sps);
void ReadVUI(VUI& vui, Bitstream& bits);
void ReadHRDParameters(HRD& hrd, Bitstream& bits);
int ReadSeqScalingMatrix(Bitstream& bits, SPS& sps);
// One coded scaling_list() into raster order; `state` tells whether it was coded or asked for the default list.
void ReadScalingList(Bitstream& bits, ScalingList4x4& list, const ScalingList4x4& defaults, ScalingListState& state);
void ReadScalingList8x8(Bitstream& bits, ScalingList8x8& list, const ScalingList8x8& defaults, ScalingListState& state);
void CopyScalingList4x4(ScalingList4x4& list, const ScalingList4x4& source);
void CopyScalingList8x8(ScalingList8x8& list, const ScalingList8x8& source);

// Width and height are not positive when the offsets leave nothing of the frame.
CropWindow GetCropWindow(const SPS& sps);

// Refuses a set whose window is empty or too large to describe.
H264StreamInfo DescribeStream(const SPS& sps);

} // namespace vorn::h264
