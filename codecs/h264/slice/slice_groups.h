// Slice group maps (H.264, 8.2.2): which slice group each macroblock belongs to, and the order of a group.
#pragma once

#include "codecs/h264/headers/pps.h"
#include "codecs/h264/headers/sps.h"

#include <vector>

namespace vorn::h264 {

struct SliceGroupMap {
    int NumberOfSliceGroups = 1;
    int PicWidthInMbs = 0;
    std::vector<std::uint8_t> MapUnitToSliceGroupMap;
    std::vector<std::uint8_t> MbToSliceGroupMap;
};

// Builds both maps for a frame picture. A type 6 map of the wrong size is refused.
// Whether the picture is a field, or a frame of macroblock pairs; map units cover macroblocks by it.
struct PictureKind {
    bool field_pic_flag = false;
    bool MbaffFrameFlag = false;
};

void fmo_init(SliceGroupMap& map, const PPS& pps, const SPS& sps, std::uint32_t slice_group_change_cycle,
              PictureKind structure = {});

// The next address of the same group, or -1.
int next_mb_in_slice_group(const SliceGroupMap& map, int address);

int fmo_slice_group_of_mb(const SliceGroupMap& map, int address);
int fmo_slice_group_count(const SliceGroupMap& map);
// The highest address of the group, or -1 when it has none; the second, that of the last group.
int fmo_last_mb_in_group(const SliceGroupMap& map, int group);
int fmo_last_mb_of_last_group(const SliceGroupMap& map);
void fmo_free(SliceGroupMap& map);

} // namespace vorn::h264
