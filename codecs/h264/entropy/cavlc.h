// The variable-length codes of CAVLC slices: residual blocks (H.264, 9.2), the Intra 4x4 mode code and the
// coded_block_pattern mapping (9.1.2). Everything reads through the bounded `Bitstream`; a code that no table holds,
// and a block that breaks the syntax, refuse the slice.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"

#include <cstdint>

namespace vorn::h264 {

// The block kinds, numbered as the residual parser names them. Each has its largest number of coefficients.
enum CavlcBlockKind : int {
    kLuma4x4 = 0,
    kIntra16x16Dc = 1,
    kIntra16x16Ac = 2,
    kChromaDc = 6,
    kChromaAc = 7,
};

int max_coefficients(CavlcBlockKind kind);

// nC for chroma DC (9.2.1); every other block takes it from its neighbours.
inline constexpr int kChromaDcNc = -1;

// nC from the TotalCoeff of the left (A) and upper (B) blocks, each counted only when available (9.2.1).
inline int predict_nc(bool availableA, int totalA, bool availableB, int totalB)
{
    if (availableA && availableB)
        return (totalA + totalB + 1) >> 1;
    return availableA ? totalA : availableB ? totalB : 0;
}

struct CoeffToken {
    int totalCoeff = 0;
    int trailingOnes = 0;
};

// The parts of a block, each as the standard's clause 9.2 reads it.
CoeffToken read_coeff_token(Bitstream& bits, int nC);
int read_total_zeros(Bitstream& bits, int totalCoeff, bool chromaDc);
int read_run_before(Bitstream& bits, int zerosLeft);
// One level_prefix and level_suffix, as levelCode (9.2.2.1) before the adjustment of the first level. Suffix length 0
// is the VLC0 form, with its 4-bit suffix at prefix 14 and its offset of 15 at prefix 15; one reader serves both.
int read_level_vlcn(Bitstream& bits, int suffixLength);

// One residual block, coded with nC, holding at most `maxCoeff` coefficients; the result is TotalCoeff. For k below
// it, levels[k] is the k-th non-zero coefficient in scan order and runs[k] the number of zeros just before it (the
// stream codes them from the last one back). Entries from the result on are 0.
int readCoeff4x4_CAVLC(Bitstream& bits, int nC, int maxCoeff, int levels[16], int runs[16]);

// prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode: -1 to take the predicted mode, else 0..7.
int read_intra_pred_mode_cavlc(Bitstream& bits);

// coded_block_pattern from its me(v) code number (table 9-4, chroma_format_idc 1). Numbers above 47 refuse.
int map_cbp_intra(std::uint32_t codeNum);
int map_cbp_inter(std::uint32_t codeNum);

} // namespace vorn::h264
