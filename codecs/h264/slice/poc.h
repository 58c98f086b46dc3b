// Picture order counts (H.264, 8.2.1): the state that one picture leaves to the next, and the derivation.
#pragma once

#include "codecs/h264/slice/slice_header.h"

namespace vorn::h264 {

// What the previous reference picture (or, for types 1 and 2, the previous picture) leaves behind.
struct PocState {
    int PrevPicOrderCntMsb = 0;
    int PrevPicOrderCntLsb = 0;
    int PreviousFrameNum = 0;
    int PreviousFrameNumOffset = 0;
    bool mmco5_in_last_picture = false; // the previous picture held memory_management_control_operation 5
    bool last_was_bottom_field = false;
    int last_top_poc = 0;    // the previous reference picture's TopFieldOrderCnt, after the re-basing of operation 5
    bool after_start = true; // no picture yet since the decoder started or the sequence changed
    // The pic_order_cnt_lsb of the last two I and P pictures, older first; for a diagnostic only.
    std::uint32_t older_lsb = 0;
    std::uint32_t last_lsb = 0;
};

struct PictureOrder {
    int toppoc = 0;
    int bottompoc = 0;
    int framepoc = 0; // the smaller of the two for a frame
    int ThisPOC = 0;  // that of the picture: the frame's, or that of the field
    int PicOrderCntMsb = 0;
    int FrameNumOffset = 0;
};

PictureOrder decode_poc(const SPS& sps, const SliceHeader& header, const PocState& previous);

// POC type 0: keeps the lsb of the first slice of each I and P picture, and traces a slice of another kind whose lsb
// lies outside the range of the last two: such a slice is likely damaged. Nothing else follows from it.
void check_poc_lsb(const SPS& sps, const SliceHeader& header, PocState& state);

// Called when a picture is finished; `order` holds the values after any re-basing by operation 5.
void save_poc_state(const SPS& sps, const SliceHeader& header, const PictureOrder& order, bool hadMmco5,
                    PocState& state);

} // namespace vorn::h264
