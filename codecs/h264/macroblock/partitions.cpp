/*
 * Turns inter mb_type and sub_mb_type numbers into an internal type with a mode and direction for
 * each 8x8 quarter, and that state into rectangles to predict. interpret_inter_mb_type has to fill
 * the Macroblock before mb_partitions reads it, since the 16x16, 16x8 and 8x16 shapes take their
 * directions from quarter_pred_dir. The numbers index the tables directly, so they must already be
 * in range.
 */
#include "codecs/h264/macroblock/partitions.h"

namespace vorn::h264 {

namespace {

constexpr int kBSubTypes = 13;
constexpr int kPSubTypes = 4;

// Table 7-14, mb_type 4..21: the directions of the two partitions.
constexpr int kBPairs[9][2] = {{kPredL0, kPredL0}, {kPredL1, kPredL1}, {kPredL0, kPredL1},
                               {kPredL1, kPredL0}, {kPredL0, kPredBi}, {kPredL1, kPredBi},
                               {kPredBi, kPredL0}, {kPredBi, kPredL1}, {kPredBi, kPredBi}};

// Table 7-18: direction and partition size (in 4x4 blocks) of each B sub_mb_type.
constexpr struct {
    int dir;
    int width;
    int height;
} kBSub[kBSubTypes] = {{kPredDirect, 1, 1}, {kPredL0, 2, 2}, {kPredL1, 2, 2}, {kPredBi, 2, 2}, {kPredL0, 2, 1},
                       {kPredL0, 1, 2},     {kPredL1, 2, 1}, {kPredL1, 1, 2}, {kPredBi, 2, 1}, {kPredBi, 1, 2},
                       {kPredL0, 1, 1},     {kPredL1, 1, 1}, {kPredBi, 1, 1}};

// Table 7-17.
constexpr int kPSubSize[kPSubTypes][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}};

} // namespace

void interpret_inter_mb_type(Macroblock& mb, bool bSlice, int t)
{
    if (!bSlice) {
        static constexpr int kTypes[5] = {kInter16x16, kInter16x8, kInter8x16, kInter8x8, kInter8x8};
        mb.mb_type = kTypes[t];
        // The 8x8 types put mode 4 in each quarter; the larger shapes use their own enumerator.
        mb.quarter_mode.fill(kTypes[t] == kInter8x8 ? 4 : kTypes[t]);
        mb.quarter_pred_dir.fill(kPredL0);
        return;
    }
    if (t == 0) {
        mb.mb_type = kSkipOrDirect;
        mb.quarter_mode.fill(0);
        mb.quarter_pred_dir.fill(kPredDirect);
    } else if (t <= 3) {
        mb.mb_type = kInter16x16;
        mb.quarter_mode.fill(1);
        mb.quarter_pred_dir.fill(t - 1);
    } else if (t < 22) {
        // Each kBPairs row serves two neighbouring types: 8 and 9 both reach row 2, L0 then L1,
        // the first as 16x8 and the second as 8x16.
        const bool wide = t % 2 == 0; // 16x8
        mb.mb_type = wide ? kInter16x8 : kInter8x16;
        mb.quarter_mode.fill(mb.mb_type);
        const int* pair = kBPairs[(t - 4) / 2];
        // Quarters run in raster order, so type 8 gives L0 L0 L1 L1 and type 9 gives L0 L1 L0 L1.
        mb.quarter_pred_dir =
            wide ? std::array{pair[0], pair[0], pair[1], pair[1]} : std::array{pair[0], pair[1], pair[0], pair[1]};
    } else {
        // quarter_pred_dir keeps its old content here; mb_partitions takes the directions of 8x8
        // quarters from sub_mb_type.
        mb.mb_type = kInter8x8;
        mb.quarter_mode.fill(4);
    }
}

int sub_mb_count(bool bSlice)
{
    return bSlice ? kBSubTypes : kPSubTypes;
}

int sub_mb_direction(bool bSlice, int subMbType)
{
    return bSlice ? kBSub[subMbType].dir : kPredL0;
}

void sub_partition_size(bool bSlice, int subMbType, int& width, int& height)
{
    width = bSlice ? kBSub[subMbType].width : kPSubSize[subMbType][0];
    height = bSlice ? kBSub[subMbType].height : kPSubSize[subMbType][1];
}

int mb_partitions(const Macroblock& mb, const int (&sub_mb_type)[4], bool bSlice, MbPartition (&parts)[16])
{
    int count = 0;
    switch (mb.mb_type) {
    case kInter16x16:
        parts[count++] = {0, 0, 4, 4, mb.quarter_pred_dir[0], 0};
        break;
    case kInter16x8:
        parts[count++] = {0, 0, 4, 2, mb.quarter_pred_dir[0], 0};
        parts[count++] = {0, 2, 4, 2, mb.quarter_pred_dir[2], 1};
        break;
    case kInter8x16:
        parts[count++] = {0, 0, 2, 4, mb.quarter_pred_dir[0], 0};
        parts[count++] = {2, 0, 2, 4, mb.quarter_pred_dir[1], 1};
        break;
    case kInter8x8:
        for (int quarter = 0; quarter < 4; ++quarter) {
            const int sub = sub_mb_type[quarter];
            const int dir = bSlice ? kBSub[sub].dir : kPredL0;
            int width = 0;
            int height = 0;
            sub_partition_size(bSlice, sub, width, height);
            const int qx = 2 * (quarter % 2);
            const int qy = 2 * (quarter / 2);
            // B sub type 4 (2 x 1) gives two entries, at y 0 and 1. A direct quarter gives four 1
            // x 1 entries that share its unit.
            for (int y = 0; y < 2; y += height)
                for (int x = 0; x < 2; x += width)
                    parts[count++] = {qx + x, qy + y, width, height, dir, quarter};
        }
        break;
    // kSkipOrDirect ends here with a count of 0, so the caller has to predict it without this
    // list.
    default:
        break;
    }
    return count;
}

} // namespace vorn::h264
