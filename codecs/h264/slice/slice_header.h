// The slice header (H.264, 7.3.3 with 7.3.3.1 to 7.3.3.3), read whole before any of it takes effect, so that the
// picture before it can still be finished under its own header.
#pragma once

#include "codecs/h264/headers/pps.h"
#include "codecs/h264/headers/sps.h"

#include <array>
#include <vector>

namespace vorn::h264 {

enum SliceType : int {
    P_SLICE = 0,
    B_SLICE = 1,
    I_SLICE = 2,
    SP_SLICE = 3,
    SI_SLICE = 4,
};

enum PictureStructure : int {
    FRAME = 0,
    TOP_FIELD = 1,
    BOTTOM_FIELD = 2,
};

inline constexpr int kMaxRefIdx = 32;
inline constexpr int kMaxMmcoOperations = 66; // a bound on a list that may free every picture of a full buffer

struct ReorderingCommand {
    std::uint32_t remapping_of_pic_nums_idc = 0;
    std::uint32_t value = 0; // abs_diff_pic_num_minus1 or long_term_pic_num
};

struct MemoryManagementOperation {
    std::uint32_t memory_management_control_operation = 0;
    std::uint32_t difference_of_pic_nums_minus1 = 0;
    std::uint32_t long_term_pic_num = 0;
    std::uint32_t long_term_frame_idx = 0;
    std::uint32_t max_long_term_frame_idx_plus1 = 0;
};

struct DecRefPicMarking {
    bool no_output_of_prior_pics_flag = false;
    bool long_term_reference_flag = false;
    bool adaptive_ref_pic_buffering_flag = false;
    std::vector<MemoryManagementOperation> operations; // without the final 0
};

// Weight and offset of each colour component, Y, Cb, Cr.
struct WeightEntry {
    std::array<int, 3> weight{};
    std::array<int, 3> offset{};
};

struct PredWeightTable {
    std::uint32_t luma_log2_weight_denom = 0;
    std::uint32_t chroma_log2_weight_denom = 0;
    std::array<std::array<WeightEntry, kMaxRefIdx>, 2> weights{};
};

struct SliceHeader {
    // From the NAL unit.
    int nal_unit_type = 0;
    int nal_ref_idc = 0;
    bool idr_flag = false;

    std::uint32_t first_mb_in_slice = 0;
    int slice_type = I_SLICE; // 0 to 4
    std::uint32_t pic_parameter_set_id = 0;
    std::uint32_t frame_num = 0;
    bool field_pic_flag = false;
    bool bottom_field_flag = false;
    PictureStructure structure = FRAME;
    bool MbaffFrameFlag = false;
    std::uint32_t idr_pic_id = 0;
    std::uint32_t pic_order_cnt_lsb = 0;
    std::int32_t delta_pic_order_cnt_bottom = 0;
    std::array<std::int32_t, 2> delta_pic_order_cnt{};
    std::uint32_t redundant_pic_cnt = 0;
    bool direct_spatial_mv_pred_flag = false;
    std::array<int, 2> num_ref_idx_active{}; // the counts, not minus 1
    std::array<std::vector<ReorderingCommand>, 2> reordering;
    PredWeightTable pred_weight_table;
    bool has_pred_weight_table = false;
    DecRefPicMarking marking;
    std::uint32_t cabac_init_idc = 0;
    int qp = 26;
    bool sp_for_switch_flag = false;
    int slice_qs = 26;
    std::uint32_t disable_deblocking_filter_idc = 0;
    int FilterOffsetA = 0;
    int FilterOffsetB = 0;
    std::uint32_t slice_group_change_cycle = 0;

    int header_bits = 0; // where the slice data start
};

// The fields that decide which parameter sets the slice needs.
void read_first_part_of_slice_header(Bitstream& bits, SliceHeader& header);

// The rest, for the sets that the first part names. Refuses values outside their ranges, with -12 for more reordering
// commands than the list has places.
void read_rest_of_slice_header(Bitstream& bits, const SPS& sps, const PPS& pps, SliceHeader& header);

inline bool IsIntraSlice(int type)
{
    return type == I_SLICE || type == SI_SLICE;
}

// The number of bits of v, 0 for 0.
int bit_length(std::uint32_t v);

} // namespace vorn::h264
