// Intra prediction from the reconstructed samples around a block (H.264, 8.3.1.2, 8.3.3 and 8.3.4), 8-bit, 4:2:0.
// `block` points at the block's top-left sample in its plane; the caller tells which neighbours may serve
// (availability, and constrained_intra_pred). A predictor returns false, writing nothing, when the mode needs a
// neighbour that is not available or the mode is unknown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

enum Intra4x4Mode : int {
    kIntra4x4Vertical = 0,
    kIntra4x4Horizontal,
    kIntra4x4Dc,
    kIntra4x4DiagonalDownLeft,
    kIntra4x4DiagonalDownRight,
    kIntra4x4VerticalRight,
    kIntra4x4HorizontalDown,
    kIntra4x4VerticalLeft,
    kIntra4x4HorizontalUp,
};

enum Intra16x16Mode : int {
    VERT_PRED_16 = 0,
    HOR_PRED_16,
    DC_PRED_16,
    PLANE_16,
};

enum IntraChromaMode : int {
    DC_PRED_8 = 0,
    HOR_PRED_8,
    VERT_PRED_8,
    PLANE_8,
};

struct Intra4x4Neighbours {
    bool left = false; // all four rows
    bool top = false;
    bool topRight = false; // false too where the block above right is decoded later (blocks 3, 7, 11, 13, 15)
    bool topLeft = false;
};

struct Intra16x16Neighbours {
    bool left = false; // all 16 rows
    bool top = false;
    bool topLeft = false;
};

struct IntraChromaNeighbours {
    bool leftUpper = false; // rows 0..3
    bool leftLower = false; // rows 4..7
    bool top = false;
    bool topLeft = false;
};

// These write a 4x4, 16x16 or 8x8 prediction into `pred`, rows `predStride` apart.
bool predict_intra_4x4(int mode, const std::uint8_t* block, std::ptrdiff_t pitch, const Intra4x4Neighbours& available,
                       std::int16_t* pred, std::ptrdiff_t predStride);
bool predict_intra_16x16(int mode, const std::uint8_t* block, std::ptrdiff_t pitch,
                         const Intra16x16Neighbours& available, std::int16_t* pred, std::ptrdiff_t predStride);
bool predict_intra_chroma(int mode, const std::uint8_t* block, std::ptrdiff_t pitch,
                          const IntraChromaNeighbours& available, std::int16_t* pred, std::ptrdiff_t predStride);

// The warning that a refused Intra 4x4 mode traces, with the macroblock number as its argument; null for a mode that
// is never refused (DC) or unknown.
const char* intra_4x4_refusal_warning(int mode);

// A mode whose neighbours are missing cannot come from a conforming encoder: each traces why, and the slice is
// refused.
[[noreturn]] void refuse_intra_4x4(int mode, int mb_nr);
[[noreturn]] void refuse_intra_16x16(int mode);

} // namespace vorn::h264
