/*
 * Parses a sequence parameter set with its usability information and derives from it what a player
 * needs to know of the stream. InterpretSPS reads the fields in coded order through one helper for
 * each group of syntax, since the position of a field depends on the flags before it. ReadVUI
 * follows when the set announces it and ends with the buffering limits, which are optional.
 * GetCropWindow and DescribeStream read no bits: they turn a parsed set into a visible window, a
 * frame rate and a sample aspect ratio.
 */
#include "codecs/h264/headers/sps.h"

#include <climits>

namespace vorn::h264 {

namespace {

constexpr std::uint32_t kChroma420 = 1;
constexpr std::uint32_t kChroma444 = 3;
constexpr std::uint32_t kExtendedSar = 255;

void ReadHighProfileFields(Bitstream& bits, SPS& sps)
{
    sps.chroma_format_idc = ue_v(bits);
    // The plane flag is coded for 4:4:4 alone; reading it for another format would shift the
    // fields after it by a bit.
    if (sps.chroma_format_idc == kChroma444)
        sps.separate_colour_plane_flag = u_1(bits);
    // Coded as the depth above 8, so a coded 2 means 10 bits.
    sps.bit_depth_luma = ue_v(bits) + 8;
    sps.bit_depth_chroma = ue_v(bits) + 8;
    sps.qpprime_y_zero_transform_bypass_flag = u_1(bits);
    sps.seq_scaling_matrix_present_flag = u_1(bits);
    if (sps.seq_scaling_matrix_present_flag)
        ReadSeqScalingMatrix(bits, sps);
}

void ReadPicOrderFields(Bitstream& bits, SPS& sps)
{
    sps.pic_order_cnt_type = ue_v(bits);
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = ue_v(bits);
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = u_1(bits);
        sps.offset_for_non_ref_pic = se_v(bits);
        sps.offset_for_top_to_bottom_field = se_v(bits);
        // The bound keeps the loop below inside offset_for_ref_frame, which has room for 255
        // offsets.
        sps.num_ref_frames_in_pic_order_cnt_cycle = ue_v(bits, kMaxPocCycle);
        for (int i = 0; i < sps.num_ref_frames_in_pic_order_cnt_cycle; ++i)
            sps.offset_for_ref_frame[i] = se_v(bits);
    }
}

void ReadFrameFields(Bitstream& bits, SPS& sps)
{
    sps.pic_width_in_mbs_minus1 = ue_v(bits);
    sps.pic_height_in_map_units_minus1 = ue_v(bits);
    sps.frame_mbs_only_flag = u_1(bits);
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = u_1(bits);
    sps.direct_8x8_inference_flag = u_1(bits);
    sps.frame_cropping_flag = u_1(bits);
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = ue_v(bits);
        sps.frame_crop_right_offset = ue_v(bits);
        sps.frame_crop_top_offset = ue_v(bits);
        sps.frame_crop_bottom_offset = ue_v(bits);
    }
}

void ReadVideoSignalType(VUI& vui, Bitstream& bits)
{
    vui.video_format = u_v(3, bits);
    vui.video_full_range_flag = u_1(bits);
    vui.colour_description_present_flag = u_1(bits);
    if (vui.colour_description_present_flag) {
        vui.colour_primaries = u_v(8, bits);
        vui.transfer_characteristics = u_v(8, bits);
        vui.matrix_coefficients = u_v(8, bits);
    }
}

// Takes the ratio from the coded pair for idc 255, otherwise from the table, whose row is idc - 1:
// idc 2 gives 12:11. For idc 0 and 17 to 254 `info` is left as it was.
void DescribeAspectRatio(const VUI& vui, H264StreamInfo& info)
{
    // Table E-1, from aspect_ratio_idc 1.
    static constexpr std::uint8_t kRatios[16][2] = {{1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
                                                    {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33},
                                                    {160, 99}, {4, 3},   {3, 2},   {2, 1}};
    if (vui.aspect_ratio_idc == kExtendedSar) {
        info.sarPresent = 1;
        info.sar_width = vui.sar_width;
        info.sar_height = vui.sar_height;
    } else if (vui.aspect_ratio_idc >= 1 && vui.aspect_ratio_idc <= std::size(kRatios)) {
        info.sarPresent = 1;
        info.sar_width = kRatios[vui.aspect_ratio_idc - 1][0];
        info.sar_height = kRatios[vui.aspect_ratio_idc - 1][1];
    }
}

// Halves the tick rate: a time scale of 50 with 1 unit in a tick gives 25 frames per second. A set
// without timing information has 0 units and gets the default, which also avoids the division by
// zero.
double FrameRate(const VUI& vui)
{
    constexpr double kDefault = 30.0;
    constexpr double kSlowest = 0.1;
    constexpr double kFastest = 100.0;
    if (vui.num_units_in_tick == 0)
        return kDefault;
    // A tick is the time of a field.
    const double rate = static_cast<float>(vui.time_scale) / static_cast<float>(vui.num_units_in_tick) * 0.5;
    // A rate outside the bounds is replaced by the default, not clamped to the nearer bound: 200
    // becomes 30.
    return rate >= kSlowest && rate <= kFastest ? rate : kDefault;
}

// The rest of the VUI (E.1.1), for the two limits of its bitstream restriction that say how long pictures wait for
// output. A set damaged past the timing information is taken as it was before, without them.
void ReadBufferingLimits(VUI& vui, Bitstream bits)
{
    // `bits` is a copy, so the caller's reader stays just after the timing information. A refusal
    // in here, such as an HRD with too many schedules, must not cost the whole set.
    Guarded([&] {
        // Scratch space: the HRD fields are parsed just to get past them, so both kinds can share
        // it.
        HRD hrd;
        const bool nalHrd = u_1(bits);
        if (nalHrd)
            ReadHRDParameters(hrd, bits);
        const bool vclHrd = u_1(bits);
        if (vclHrd)
            ReadHRDParameters(hrd, bits);
        // This flag is coded once, and not at all when neither HRD is present.
        if (nalHrd || vclHrd)
            u_1(bits); // low_delay_hrd_flag
        u_1(bits);     // pic_struct_present_flag
        if (!u_1(bits))
            return kOk;
        u_1(bits); // motion_vectors_over_pic_boundaries_flag
        for (int skipped = 0; skipped < 4; ++skipped)
            ue_v(bits); // max_bytes_per_pic_denom, max_bits_per_mb_denom, log2_max_mv_length_horizontal, _vertical
        // Both limits go to locals first and reach the VUI after the overrun test, so that it does
        // not take a pair cut short.
        const std::uint32_t reorder = ue_v(bits);
        const std::uint32_t buffering = ue_v(bits);
        if (!bits.Overrun()) {
            vui.bitstream_restriction_flag = true;
            vui.max_num_reorder_frames = reorder;
            vui.max_dec_frame_buffering = buffering;
        }
        return kOk;
    });
}

} // namespace

std::unique_ptr<SPS> AllocSPS()
{
    return Allocating("AllocSPS: SPS", [] { return std::make_unique<SPS>(); });
}

// Fields that the bitstream omits keep the value `sps` came with, so pass a fresh set, such as
// AllocSPS makes.
void InterpretSPS(Bitstream& bits, SPS& sps)
{
    sps.profile_idc = u_v(8, bits);
    sps.constraint_set0_flag = u_1(bits);
    sps.constraint_set1_flag = u_1(bits);
    sps.constraint_set2_flag = u_1(bits);
    sps.constraint_set3_flag = u_1(bits);
    // The rest of the byte that starts with the four constraint flags.
    bits.Skip(4);
    sps.level_idc = u_v(8, bits);
    sps.seq_parameter_set_id = ue_v(bits);
    // Profiles below High do not code the format and imply 4:2:0. This must come before the High
    // fields, which overwrite it; GetCropWindow derives its units from it.
    sps.chroma_format_idc = kChroma420;
    if (sps.profile_idc >= H264PROFILE_HIGH)
        ReadHighProfileFields(bits, sps);
    sps.log2_max_frame_num_minus4 = ue_v(bits);
    ReadPicOrderFields(bits, sps);
    sps.num_ref_frames = ue_v(bits);
    sps.gaps_in_frame_num_value_allowed_flag = u_1(bits);
    ReadFrameFields(bits, sps);
    sps.vui_parameters_present_flag = u_1(bits);
    // Tested before the VUI is read: the fields up to here have to be complete, and no such test
    // follows ReadVUI.
    Require(!bits.Overrun());
    if (sps.vui_parameters_present_flag)
        ReadVUI(sps.vui, bits);
    sps.Valid = true;
}

void ReadVUI(VUI& vui, Bitstream& bits)
{
    vui.aspect_ratio_info_present_flag = u_1(bits);
    if (vui.aspect_ratio_info_present_flag) {
        vui.aspect_ratio_idc = u_v(8, bits);
        // The explicit width and height are coded for this idc alone; DescribeAspectRatio looks
        // the others up.
        if (vui.aspect_ratio_idc == kExtendedSar) {
            vui.sar_width = u_v(16, bits);
            vui.sar_height = u_v(16, bits);
        }
    }
    vui.overscan_info_present_flag = u_1(bits);
    if (vui.overscan_info_present_flag)
        vui.overscan_appropriate_flag = u_1(bits);
    vui.video_signal_type_present_flag = u_1(bits);
    if (vui.video_signal_type_present_flag)
        ReadVideoSignalType(vui, bits);
    vui.chroma_loc_info_present_flag = u_1(bits);
    if (vui.chroma_loc_info_present_flag) {
        vui.chroma_sample_loc_type_top_field = ue_v(bits);
        vui.chroma_sample_loc_type_bottom_field = ue_v(bits);
    }
    vui.timing_info_present_flag = u_1(bits);
    if (vui.timing_info_present_flag) {
        vui.num_units_in_tick = u_v(32, bits);
        vui.time_scale = u_v(32, bits);
        vui.fixed_frame_rate_flag = u_1(bits);
    }
    // Passed by value, so `bits` does not move past the timing information.
    ReadBufferingLimits(vui, bits);
}

void ReadHRDParameters(HRD& hrd, Bitstream& bits)
{
    // The bound keeps the arrays from overflowing: the loop below includes the last index, at most
    // 31, and a coded 0 still means one schedule.
    hrd.cpb_cnt_minus1 = ue_v(bits, HRD::kMaxSchedules - 1);
    hrd.bit_rate_scale = u_v(4, bits);
    hrd.cpb_size_scale = u_v(4, bits);
    for (int i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
        hrd.bit_rate_value_minus1[i] = ue_v(bits);
        hrd.cpb_size_value_minus1[i] = ue_v(bits);
        hrd.cbr_flag[i] = u_1(bits);
    }
    hrd.initial_cpb_removal_delay_length_minus1 = u_v(5, bits);
    hrd.cpb_removal_delay_length_minus1 = u_v(5, bits);
    hrd.dpb_output_delay_length_minus1 = u_v(5, bits);
    hrd.time_offset_length = u_v(5, bits);
}

// Crop offsets count in chroma units, doubled vertically when the set allows fields. A progressive
// 4:2:0 set with 120 by 68 macroblocks is 1920 by 1088; a bottom offset of 4 times 2 rows leaves
// 1080. With fields allowed, 34 map units give the same 1088 rows, and an offset of 2 times 4
// takes off the same 8.
CropWindow GetCropWindow(const SPS& sps)
{
    const std::int64_t fields = sps.frame_mbs_only_flag ? 1 : 2;
    const std::int64_t unitX = sps.chroma_format_idc == 0 || sps.chroma_format_idc == kChroma444 ? 1 : 2;
    const std::int64_t unitY = fields * (sps.chroma_format_idc == kChroma420 ? 2 : 1);
    // Widened to 64 bits before multiplying, because the coded sizes have no upper bound here and
    // 32-bit products could wrap.
    const std::int64_t width = (sps.pic_width_in_mbs_minus1 + std::int64_t{1}) * 16;
    const std::int64_t height = (sps.pic_height_in_map_units_minus1 + std::int64_t{1}) * fields * 16;
    const std::int64_t left = unitX * sps.frame_crop_left_offset;
    const std::int64_t top = unitY * sps.frame_crop_top_offset;
    return {left, top, width - left - unitX * sps.frame_crop_right_offset,
            height - top - unitY * sps.frame_crop_bottom_offset};
}

H264StreamInfo DescribeStream(const SPS& sps)
{
    const CropWindow window = GetCropWindow(sps);
    // Has to precede the casts below, which narrow both sizes to 32 bits.
    Require(window.width > 0 && window.width <= INT_MAX && window.height > 0 && window.height <= INT_MAX);

    H264StreamInfo info;
    info.valid = 1;
    info.profile_idc = sps.profile_idc;
    info.level_idc = sps.level_idc;
    info.width = static_cast<std::int32_t>(window.width);
    info.height = static_cast<std::int32_t>(window.height);
    info.interlaced = !sps.frame_mbs_only_flag;
    info.frameRate = FrameRate(sps.vui);
    DescribeAspectRatio(sps.vui, info);
    return info;
}

} // namespace vorn::h264
