/*
 * Works out which slice group owns each macroblock of a picture and answers queries about that
 * assignment. fmo_init stores the picture width and the group count, has one of the fmo_map
 * functions fill a map with one entry per map unit, and then spreads those entries over macroblock
 * addresses. The second step reads the width and the unit map back out of the same SliceGroupMap,
 * so the order of the steps is fixed. The query functions look only at the finished SliceGroupMap,
 * so fmo_init has to run before them, and again when the parameter sets, the change cycle or the
 * picture kind change.
 */
#include "codecs/h264/slice/slice_groups.h"

#include "codecs/h264/support/error.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// Deals out runs of units group by group and starts over at group 0 until the map is full. Two
// groups with runs of 2 and 3 turn seven units into 0 0 1 1 1 0 0.
void fmo_map_interleaved(const PPS& pps, std::vector<std::uint8_t>& map)
{
    const int units = static_cast<int>(map.size());
    for (int i = 0; i < units;) {
        for (std::uint32_t group = 0; group <= pps.num_slice_groups_minus1 && i < units; ++group) {
            const int run = static_cast<int>(pps.run_length_minus1[group]) + 1;
            // The last run may be longer than what is left of the map, hence the bound on i + j.
            // The step by the full run then takes i past units, which ends both outer loops.
            for (int j = 0; j < run && i + j < units; ++j)
                map[i + j] = static_cast<std::uint8_t>(group);
            i += run;
        }
    }
}

void fmo_map_dispersed(const PPS& pps, int width, std::vector<std::uint8_t>& map)
{
    const int groups = static_cast<int>(pps.num_slice_groups_minus1) + 1;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const int unit = static_cast<int>(i);
        // Each row starts half the group count further on than the row above. With width 4 and 3
        // groups, the rows begin 0 1 2 0, then 1 2 0 1 (3 / 2 = 1), then 0 1 2 0 again (6 / 2 =
        // 3).
        map[i] = static_cast<std::uint8_t>(((unit % width) + (((unit / width) * groups) / 2)) % groups);
    }
}

void fmo_map_foreground(const PPS& pps, int width, std::vector<std::uint8_t>& map)
{
    // The highest group is the background: it has no rectangle of its own and keeps what the
    // others leave.
    std::ranges::fill(map, static_cast<std::uint8_t>(pps.num_slice_groups_minus1));
    // Painting runs from the highest rectangle down to group 0, so that where rectangles overlap
    // the lowest group number is written last and wins.
    for (int group = static_cast<int>(pps.num_slice_groups_minus1) - 1; group >= 0; --group) {
        const int topLeft = static_cast<int>(pps.top_left[group]);
        const int bottomRight = static_cast<int>(pps.bottom_right[group]);
        const int yTop = topLeft / width;
        const int xTop = topLeft % width;
        const int yBottom = bottomRight / width;
        const int xBottom = bottomRight % width;
        const int units = static_cast<int>(map.size());
        // Both corners belong to the rectangle. The test against units drops whatever lies below
        // the map, and a rectangle whose right column is left of its left column paints nothing.
        for (int y = yTop; y <= yBottom; ++y)
            for (int x = xTop; x <= xBottom; ++x)
                if (y * width + x < units)
                    map[y * width + x] = static_cast<std::uint8_t>(group);
    }
}

// Grows group 0 as a spiral from the centre and leaves the rest to group 1. In a 4x4 map with the
// direction flag clear, the walk takes (2,2), (1,2), (1,1), (2,1), (3,1) as x,y and goes on
// clockwise; with the flag set it turns the other way.
void fmo_map_box_out(const PPS& pps, int width, int height, int unitsInGroup0, std::vector<std::uint8_t>& map)
{
    // 1 serves twice: as the mark of a vacant unit during the walk, and as the final group of the
    // units that the walk leaves alone.
    std::ranges::fill(map, 1);
    const int direction = pps.slice_group_change_direction_flag ? 1 : 0;
    int x = (width - direction) / 2;
    int y = (height - direction) / 2;
    // The bounds enclose the box walked so far. Reaching one pushes it out by a unit, clamped to
    // the picture, and turns the walk by a quarter.
    int leftBound = x, topBound = y, rightBound = x, bottomBound = y;
    int xDir = direction - 1;
    int yDir = direction;
    // The spiral reaches every unit, so the walk ends once group 0 is full.
    for (int k = 0; k < unitsInGroup0;) {
        // Clamped bounds lead the walk over units it has already taken. Remembering the state
        // before x and y move lets k count each unit once, so group 0 gets exactly unitsInGroup0
        // units.
        const bool mapUnitVacant = map[y * width + x] == 1;
        if (mapUnitVacant)
            map[y * width + x] = 0;
        if (xDir == -1 && x == leftBound) {
            leftBound = std::max(leftBound - 1, 0);
            x = leftBound;
            xDir = 0;
            yDir = 2 * direction - 1;
        } else if (xDir == 1 && x == rightBound) {
            rightBound = std::min(rightBound + 1, width - 1);
            x = rightBound;
            xDir = 0;
            yDir = 1 - 2 * direction;
        } else if (yDir == -1 && y == topBound) {
            topBound = std::max(topBound - 1, 0);
            y = topBound;
            xDir = 1 - 2 * direction;
            yDir = 0;
        } else if (yDir == 1 && y == bottomBound) {
            bottomBound = std::min(bottomBound + 1, height - 1);
            y = bottomBound;
            xDir = 2 * direction - 1;
            yDir = 0;
        } else {
            x += xDir;
            y += yDir;
        }
        if (mapUnitVacant)
            ++k;
    }
}

// Types 4 and 5: the upper left group holds the first sizeOfUpperLeftGroup units of the order given.
int SizeOfUpperLeftGroup(const PPS& pps, int units, int unitsInGroup0)
{
    // Group 0 has unitsInGroup0 units in either direction. With 10 units, 3 of them in group 0, a
    // set flag makes the upper left part 7 units of group 1, and group 0 takes the last 3.
    return pps.slice_group_change_direction_flag ? units - unitsInGroup0 : unitsInGroup0;
}

std::uint8_t GroupOfUnit(const PPS& pps, int k, int sizeOfUpperLeftGroup)
{
    const int direction = pps.slice_group_change_direction_flag ? 1 : 0;
    return static_cast<std::uint8_t>(k < sizeOfUpperLeftGroup ? direction : 1 - direction);
}

void fmo_map_raster_scan(const PPS& pps, int unitsInGroup0, std::vector<std::uint8_t>& map)
{
    const int units = static_cast<int>(map.size());
    const int size = SizeOfUpperLeftGroup(pps, units, unitsInGroup0);
    for (int i = 0; i < units; ++i)
        map[i] = GroupOfUnit(pps, i, size);
}

void fmo_map_wipe(const PPS& pps, int width, int height, int unitsInGroup0, std::vector<std::uint8_t>& map)
{
    // Same split as the raster scan, but k counts down the columns. In a map 4 wide and 3 high, an
    // upper left group of 4 units covers column 0 and the top unit of column 1.
    const int size = SizeOfUpperLeftGroup(pps, static_cast<int>(map.size()), unitsInGroup0);
    int k = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            map[y * width + x] = GroupOfUnit(pps, k++, size);
}

void fmo_map_explicit(const PPS& pps, std::vector<std::uint8_t>& map)
{
    // The ids are copied as a whole, so their number must match the map; otherwise later lookups
    // by address would run past the end.
    if (pps.slice_group_id.size() != map.size()) {
        error(500, "wrong pps->num_slice_group_map_units_minus1 for used SPS and FMO type 6");
        Refuse();
    }
    map = pps.slice_group_id;
}

void init_map_unit_to_slice_group_map(SliceGroupMap& map, const PPS& pps, int width, int height,
                                      std::uint32_t slice_group_change_cycle)
{
    const int units = width * height;
    // Group 0 everywhere is already the complete answer for a single slice group, and it is also
    // what an unknown map type ends up with.
    map.MapUnitToSliceGroupMap.assign(units, 0);
    if (pps.num_slice_groups_minus1 == 0)
        return;
    const auto rate = static_cast<std::int64_t>(pps.slice_group_change_rate_minus1) + 1;
    // The product is formed in 64 bits and capped at the map size. The cap is what lets the
    // box-out walk end, since it cannot find more vacant units than the map has. Cycle 5 at rate
    // 30 gives 150, which becomes 99 in a map of 99 units.
    const int unitsInGroup0 = static_cast<int>(std::min<std::int64_t>(slice_group_change_cycle * rate, units));
    std::vector<std::uint8_t>& unitMap = map.MapUnitToSliceGroupMap;
    switch (pps.slice_group_map_type) {
    case kMapInterleaved:
        fmo_map_interleaved(pps, unitMap);
        break;
    case kMapDispersed:
        fmo_map_dispersed(pps, width, unitMap);
        break;
    case kMapForeground:
        fmo_map_foreground(pps, width, unitMap);
        break;
    case kMapBoxOut:
        fmo_map_box_out(pps, width, height, unitsInGroup0, unitMap);
        break;
    case kMapRasterScan:
        fmo_map_raster_scan(pps, unitsInGroup0, unitMap);
        break;
    case kMapWipe:
        fmo_map_wipe(pps, width, height, unitsInGroup0, unitMap);
        break;
    case kMapExplicit:
        fmo_map_explicit(pps, unitMap);
        break;
    default:
        break;
    }
}

// 8.2.2.8: a map unit is a macroblock of frame-only sequences and of fields, a macroblock pair of MBAFF frames,
// and otherwise two vertically adjacent macroblocks of a frame.
void init_mb_to_slice_group_map(SliceGroupMap& map, const SPS& sps, PictureKind structure)
{
    if (sps.frame_mbs_only_flag || structure.field_pic_flag) {
        map.MbToSliceGroupMap = map.MapUnitToSliceGroupMap;
        return;
    }
    const int width = map.PicWidthInMbs;
    const int mbs = 2 * static_cast<int>(map.MapUnitToSliceGroupMap.size());
    map.MbToSliceGroupMap.resize(static_cast<std::size_t>(mbs));
    // With width 4, macroblock 9 of a frame without MBAFF lies in row 2, column 1, and belongs to
    // unit (9 / 8) * 4 + 1 = 5. In an MBAFF frame addresses run pair by pair, so 8 and 9 share
    // unit 4.
    for (int i = 0; i < mbs; ++i)
        map.MbToSliceGroupMap[i] =
            map.MapUnitToSliceGroupMap[structure.MbaffFrameFlag ? i / 2 : (i / (2 * width)) * width + (i % width)];
}

} // namespace

void fmo_init(SliceGroupMap& map, const PPS& pps, const SPS& sps, std::uint32_t slice_group_change_cycle,
              PictureKind structure)
{
    const int width = static_cast<int>(sps.pic_width_in_mbs_minus1) + 1;
    const int height = static_cast<int>(sps.pic_height_in_map_units_minus1) + 1;
    map.PicWidthInMbs = width;
    map.NumberOfSliceGroups = static_cast<int>(pps.num_slice_groups_minus1) + 1;
    init_map_unit_to_slice_group_map(map, pps, width, height, slice_group_change_cycle);
    init_mb_to_slice_group_map(map, sps, structure);
}

// Scans forward from the address, which must itself lie within the map because its group is looked
// up first. For groups 0 1 0 1, address 1 leads to 3, and 3 leads to -1.
int next_mb_in_slice_group(const SliceGroupMap& map, int address)
{
    const int count = static_cast<int>(map.MbToSliceGroupMap.size());
    const std::uint8_t group = map.MbToSliceGroupMap[address];
    for (int next = address + 1; next < count; ++next)
        if (map.MbToSliceGroupMap[next] == group)
            return next;
    return -1;
}

int fmo_slice_group_of_mb(const SliceGroupMap& map, int address)
{
    return map.MbToSliceGroupMap[address];
}

int fmo_slice_group_count(const SliceGroupMap& map)
{
    return map.NumberOfSliceGroups;
}

int fmo_last_mb_in_group(const SliceGroupMap& map, int group)
{
    // Searches from the back. The distance from the match to rend() is its index plus one, and a
    // failed search gives distance 0, hence -1. For 0 1 0 1 1 and group 0, the distance is 3 and
    // the result 2.
    const auto last = std::ranges::find(map.MbToSliceGroupMap.rbegin(), map.MbToSliceGroupMap.rend(), group);
    return static_cast<int>(map.MbToSliceGroupMap.rend() - last) - 1;
}

int fmo_last_mb_of_last_group(const SliceGroupMap& map)
{
    return fmo_last_mb_in_group(map, map.NumberOfSliceGroups - 1);
}

void fmo_free(SliceGroupMap& map)
{
    // Back to one group and empty maps, so no address is valid until the next fmo_init.
    map = SliceGroupMap{};
}

} // namespace vorn::h264
