// The partitions of inter macroblocks (H.264, tables 7-13, 7-14, 7-17 and 7-18), in decoding order.
#pragma once

#include "codecs/h264/macroblock/macroblock.h"

namespace vorn::h264 {

enum PredictionDirection : int {
    kPredL0 = 0,
    kPredL1 = 1,
    kPredBi = 2,
    kPredDirect = 3,
};

struct MbPartition {
    int x = 0; // in 4x4 blocks
    int y = 0;
    int width = 0;
    int height = 0;
    int dir = kPredL0;
    int unit = 0; // which ref_idx the partition takes: the partition of a 16x8 or 8x16, else the 8x8 quarter
};

inline bool UsesList(int dir, int list)
{
    return dir == kPredBi || dir == list;
}

// The internal type, its quarter modes and directions, of P mb_type 0..4 and B mb_type 0..22.
void interpret_inter_mb_type(Macroblock& mb, bool bSlice, int mbType);

// The number of sub_mb_type values, and the direction of one.
int sub_mb_count(bool bSlice);
int sub_mb_direction(bool bSlice, int subMbType);

// The partitions in decoding order, sub-partitions of an 8x8 macroblock included; returns their number.
int mb_partitions(const Macroblock& mb, const int (&sub_mb_type)[4], bool bSlice, MbPartition (&parts)[16]);

// The size in 4x4 blocks of the sub-partitions of a sub_mb_type; direct quarters give 1 x 1.
void sub_partition_size(bool bSlice, int subMbType, int& width, int& height);

} // namespace vorn::h264
