/*
 * Writes the samples of one parsed macroblock into the current picture. PCM samples are copied;
 * other macroblocks are first predicted into a Prediction on the stack, to which the residual from
 * m.mb_coeffs is then added. Intra prediction reads neighbouring samples back from the picture, so
 * macroblocks, and the blocks of Intra 4x4, must be stored in decoding order. Inter prediction
 * reads the block motion held by MbDecoder, which must be complete beforehand, and goes rectangle
 * by rectangle through predict_partition. Inter macroblocks of SP slices leave the common residual
 * path and combine prediction and levels in the transform domain.
 */
#include "codecs/h264/kernels/inter.h"
#include "codecs/h264/kernels/intra.h"
#include "codecs/h264/kernels/quant_tables.h"
#include "codecs/h264/kernels/transform.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/macroblock/partitions.h"
#include "codecs/h264/support/error.h"

#include <bit>
#include <cstring>

namespace vorn::h264 {

namespace {

// The prediction of a macroblock: luma in 16 rows, each chroma component in 8 rows, all kPredStride apart.
// Left uninitialised: every sample that reconstruction reads is predicted first.
struct Prediction {
    std::array<std::int16_t, 16 * kPredStride> luma;
    std::array<std::array<std::int16_t, 8 * kPredStride>, 2> chroma;
};

// A null neighbour counts as unavailable. With constrained_intra_pred_flag set, inter neighbours
// are ruled out too, so that intra samples never depend on inter-predicted ones.
bool UsableForIntra(const MbDecoder& m, const Macroblock* neighbour)
{
    return neighbour && (!m.pps.constrained_intra_pred_flag || IsIntraType(neighbour->mb_type));
}

// A field macroblock of an MBAFF frame has every other line of its pair: its neighbours' samples then lie one of its
// own pitches away too (6.4.12.2 finds them on the same picture lines).
std::uint8_t* LumaAt(MbDecoder& m, int x, int y)
{
    return m.picture.planes[0].Row(m.pix_y + m.lineStep * y) + 16 * m.mb_x + x;
}

std::uint8_t* ChromaAt(MbDecoder& m, int component, int x, int y)
{
    return m.picture.planes[1 + component].Row(m.pix_c_y + m.lineStep * y) + 8 * m.mb_x + x;
}

// The step between two lines of the same macroblock. It has to include lineStep just as LumaAt and
// ChromaAt do, or block rows would land on lines of the other field.
std::ptrdiff_t Pitch(const MbDecoder& m, int plane)
{
    return m.picture.planes[plane].stride * m.lineStep;
}

// In an MBAFF frame the samples left of a macroblock may come from both macroblocks of the pair beside it: bit y
// tells whether the macroblock of left line y may be used.
std::uint32_t UsableLeftLines(const MbDecoder& m, bool chroma)
{
    const int size = chroma ? kMbSize / 2 : kMbSize;
    std::uint32_t lines = 0;
    for (int y = 0; y < size; ++y)
        if (UsableForIntra(m, (chroma ? m.get_neighbour_chroma(-1, y) : m.get_neighbour_luma(-1, y)).mb))
            lines |= 1u << y;
    return lines;
}

bool AllLines(std::uint32_t lines, int first, int count)
{
    // For first 4 and count 4 the mask is 0xF0. The shift is done on 32 bits, so count must stay
    // below 32; the largest used here is 16.
    const std::uint32_t mask = ((1u << count) - 1) << first;
    return (lines & mask) == mask;
}

// The Intra 4x4 neighbours of the block at raster position (bx, by) (6.4.11.4).
Intra4x4Neighbours Neighbours4x4(const MbDecoder& m, int bx, int by)
{
    const bool a = UsableForIntra(m, m.left_mb);
    const bool b = UsableForIntra(m, m.up_mb);
    Intra4x4Neighbours n;
    n.left = bx > 0 || a;
    n.top = by > 0 || b;
    // The corner sample belongs to this macroblock for inner blocks, to the one above for the rest
    // of the top row, to the left one for the rest of the left column, and to mbD for block (0,
    // 0).
    n.topLeft = bx > 0 && by > 0 ? true : bx > 0 ? b : by > 0 ? a : UsableForIntra(m, m.mbD);
    // The top row looks into the macroblock above, except that its last block reaches over into
    // mbC. Blocks of the last column in lower rows match neither branch and keep the default of
    // n.topRight.
    if (by == 0)
        n.topRight = bx < 3 ? b : UsableForIntra(m, m.mbC);
    else if (bx < 3) {
        // Inside the macroblock only a block decoded earlier serves.
        const int right = 4 * (by - 1) + bx + 1;
        const int here = 4 * by + bx;
        auto order = [](int raster) {
            for (int i = 0; i < 16; ++i)
                if (luma_block_order[i] == raster)
                    return i;
            return 16;
        };
        // Block 4 may use block 1, which is decoded before it. Block 5 may not use block 2: that
        // one opens the next 8x8 quarter and is decoded later.
        n.topRight = order(right) < order(here);
    }
    return n;
}

// Of the neighbours found outside MBAFF, those that depend on the lines to the left.
Intra4x4Neighbours Neighbours4x4Mbaff(const MbDecoder& m, std::uint32_t leftLines, int bx, int by)
{
    Intra4x4Neighbours n = Neighbours4x4(m, bx, by);
    if (bx == 0) {
        n.left = AllLines(leftLines, 4 * by, 4);
        if (by > 0)
            n.topLeft = AllLines(leftLines, 4 * by - 1, 1);
    }
    return n;
}

// A block without coefficients is its prediction, which already lies in 0..255.
bool AnyCoefficient(const std::int16_t coeffs[16])
{
    // The 16 coefficients are read as four 64-bit words; memcpy keeps this valid for any alignment
    // of the array.
    std::uint64_t any = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t word;
        std::memcpy(&word, coeffs + 4 * i, sizeof word);
        any |= word;
    }
    return any != 0;
}

// Used by Intra 4x4, where each block must be in the picture before the next one is predicted from
// it.
void store_block(const std::int16_t coeffs[16], const std::int16_t* mb_pred, std::uint8_t* dst, std::ptrdiff_t pitch)
{
    if (AnyCoefficient(coeffs)) {
        inverse_transform_4x4(coeffs, mb_pred, dst, pitch);
        return;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst[y * pitch + x] = static_cast<std::uint8_t>(mb_pred[y * kPredStride + x]);
}

// A macroblock without residual is its prediction, row by row.
void store_prediction(const std::int16_t* mb_pred, int size, std::uint8_t* dst, std::ptrdiff_t pitch)
{
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            dst[y * pitch + x] = static_cast<std::uint8_t>(mb_pred[y * kPredStride + x]);
}

void add_chroma_blocks(MbDecoder& m, int component, const std::array<std::array<std::int16_t, 16>, 4>& blocks,
                       const std::int16_t* mb_pred)
{
    const std::ptrdiff_t pitch = Pitch(m, 1 + component);
    store_prediction(mb_pred, 8, ChromaAt(m, component, 0, 0), pitch);
    // Bits 16 to 19 of filled stand for the blocks of component 0 and bits 20 to 23 for those of
    // component 1. If all four are clear the prediction is final, whatever the blocks hold. They
    // are tested together because one DC level can spread to all four blocks through the DC
    // transform; after that each block is judged by its contents.
    if (((m.mb_coeffs.filled >> (16 + 4 * component)) & 0xF) == 0)
        return;
    for (int block = 0; block < 4; ++block) {
        const int bx = block % 2;
        const int by = block / 2;
        if (AnyCoefficient(blocks[block].data()))
            inverse_transform_4x4(blocks[block].data(), mb_pred + 4 * by * kPredStride + 4 * bx,
                                  ChromaAt(m, component, 4 * bx, 4 * by), pitch);
    }
}

void add_luma_residual(MbDecoder& m, const Prediction& mb_pred)
{
    const std::ptrdiff_t pitch = Pitch(m, 0);
    // The whole prediction, then the blocks that may hold coefficients over it.
    store_prediction(mb_pred.luma.data(), 16, LumaAt(m, 0, 0), pitch);
    // Bits 0 to 15 are raster positions, and blocks &= blocks - 1 drops the lowest one set: 0x12
    // visits blocks 1 and 4. A set bit may still belong to an all-zero block, hence the check
    // below, but a clear bit skips the block unseen.
    for (std::uint32_t blocks = m.mb_coeffs.filled & 0xFFFF; blocks != 0; blocks &= blocks - 1) {
        const int raster = std::countr_zero(blocks);
        const int bx = raster % 4;
        const int by = raster / 4;
        if (AnyCoefficient(m.mb_coeffs.luma[raster].data()))
            inverse_transform_4x4(m.mb_coeffs.luma[raster].data(), mb_pred.luma.data() + 4 * by * kPredStride + 4 * bx,
                                  LumaAt(m, 4 * bx, 4 * by), pitch);
    }
}

void add_chroma_residual(MbDecoder& m, const Prediction& mb_pred)
{
    const int qpc = chroma_qp(m.mb->qp, m.pps.chroma_qp_index_offset);
    for (int component = 0; component < 2; ++component) {
        auto& blocks = m.mb_coeffs.chroma[component];
        // The bits of cbp from 4 up tell that chroma levels were coded. The DC levels are kept
        // apart from the blocks, so they must be transformed and put in as coefficient 0 before
        // the 4x4 transforms run.
        if (m.mb->cbp >> 4) {
            int dc[4];
            std::copy(m.mb_coeffs.chroma_dc[component].begin(), m.mb_coeffs.chroma_dc[component].end(), dc);
            inverse_transform_chroma_dc(dc, qpc);
            for (int block = 0; block < 4; ++block)
                blocks[block][0] = static_cast<std::int16_t>(dc[block]);
        }
        add_chroma_blocks(m, component, blocks, mb_pred.chroma[component].data());
    }
}

// Inter macroblocks of SP slices (8.6.1, 8.6.2): prediction and residual meet in the transform domain, quantised with
// QS, so the samples come from the requantised sum.
void add_sp_residual(MbDecoder& m, Prediction& mb_pred)
{
    // Requantising the prediction can give coefficients in blocks that had no levels, so every
    // block is marked filled; otherwise add_chroma_blocks would skip them.
    m.mb_coeffs.filled = ~0u;
    const SpQuantisers luma{m.mb->qp, m.header.slice_qs, m.header.sp_for_switch_flag};
    const std::ptrdiff_t pitch = Pitch(m, 0);
    for (int raster = 0; raster < 16; ++raster) {
        const int bx = raster % 4;
        const int by = raster / 4;
        std::int16_t mb_resid[4 * kPredStride];
        inverse_transform_sp_4x4(mb_pred.luma.data() + 4 * by * kPredStride + 4 * bx, m.mb_coeffs.luma[raster].data(),
                                 luma, mb_resid);
        // mb_resid already includes the prediction, so it is clipped and stored without adding
        // mb_pred again.
        store_clipped_4x4(mb_resid, LumaAt(m, 4 * bx, 4 * by), pitch);
    }
    // QP and QS both pass through the chroma mapping, each with the same index offset.
    const SpQuantisers chroma{chroma_qp(m.mb->qp, m.pps.chroma_qp_index_offset),
                              chroma_qp(m.header.slice_qs, m.pps.chroma_qp_index_offset), m.header.sp_for_switch_flag};
    for (int component = 0; component < 2; ++component) {
        auto& blocks = m.mb_coeffs.chroma[component];
        std::int16_t levels[4][16];
        for (int block = 0; block < 4; ++block) {
            std::copy(blocks[block].begin(), blocks[block].end(), levels[block]);
            // The DC goes in as the parsed level, without the inverse DC transform that
            // add_chroma_residual applies first, because the SP sum has to be formed and
            // requantised before any inverse transform.
            levels[block][0] = static_cast<std::int16_t>(m.mb_coeffs.chroma_dc[component][block]);
        }
        // The kernel gets both the prediction and the levels as writable arrays. The call below
        // must therefore use them as they are afterwards, with the levels copied back into the
        // blocks.
        inverse_transform_sp_chroma(mb_pred.chroma[component].data(), levels, chroma);
        for (int block = 0; block < 4; ++block)
            std::copy(levels[block], levels[block] + 16, blocks[block].begin());
        add_chroma_blocks(m, component, blocks, mb_pred.chroma[component].data());
    }
}

void predict_intra_chroma_planes(MbDecoder& m, Prediction& mb_pred)
{
    IntraChromaNeighbours n;
    n.leftUpper = n.leftLower = UsableForIntra(m, m.left_mb);
    if (m.mbaff) {
        const std::uint32_t lines = UsableLeftLines(m, true);
        n.leftUpper = AllLines(lines, 0, 4);
        n.leftLower = AllLines(lines, 4, 4);
    }
    n.top = UsableForIntra(m, m.up_mb);
    n.topLeft = UsableForIntra(m, m.mbD);
    for (int component = 0; component < 2; ++component) {
        // A false result, when no prediction can be made for the mode, goes to Require instead of
        // leaving mb_pred.chroma uninitialised for the residual step.
        Require(predict_intra_chroma(m.mb->chroma_pred_mode, ChromaAt(m, component, 0, 0), Pitch(m, 1 + component), n,
                                     mb_pred.chroma[component].data(), kPredStride));
    }
}

void reconstruct_intra(MbDecoder& m)
{
    Prediction mb_pred;
    Macroblock& mb = *m.mb;
    const std::ptrdiff_t pitch = Pitch(m, 0);
    init_macroblock_motion(m);
    if (mb.mb_type == kIntra16x16) {
        Intra16x16Neighbours n;
        // The left edge counts as a whole: in MBAFF one unusable line among the 16 makes it
        // unavailable.
        n.left = m.mbaff ? AllLines(UsableLeftLines(m, false), 0, kMbSize) : UsableForIntra(m, m.left_mb);
        n.top = UsableForIntra(m, m.up_mb);
        n.topLeft = UsableForIntra(m, m.mbD);
        if (!predict_intra_16x16(mb.intra16x16_pred_mode, LumaAt(m, 0, 0), pitch, n, mb_pred.luma.data(), kPredStride))
            refuse_intra_16x16(mb.intra16x16_pred_mode);
        int dc[16];
        std::copy(m.mb_coeffs.luma_dc.begin(), m.mb_coeffs.luma_dc.end(), dc);
        inverse_transform_luma_dc(dc, mb.qp);
        // The transformed DC values are taken in raster order, and each replaces coefficient 0 of
        // its block. This has to come before add_luma_residual, which looks at the block contents.
        for (int raster = 0; raster < 16; ++raster)
            m.mb_coeffs.luma[raster][0] = static_cast<std::int16_t>(dc[raster]);
        add_luma_residual(m, mb_pred);
    } else {
        const std::uint32_t leftLines = m.mbaff ? UsableLeftLines(m, false) : 0;
        // Prediction and storing alternate block by block in decoding order, because a block's
        // neighbours may be samples that this same loop has just written. Splitting this into two
        // passes would predict from stale samples.
        for (const int raster : luma_block_order) {
            const int bx = raster % 4;
            const int by = raster / 4;
            std::int16_t* pred = mb_pred.luma.data() + 4 * by * kPredStride + 4 * bx;
            std::uint8_t* block = LumaAt(m, 4 * bx, 4 * by);
            const Intra4x4Neighbours n = m.mbaff ? Neighbours4x4Mbaff(m, leftLines, bx, by) : Neighbours4x4(m, bx, by);
            if (!predict_intra_4x4(mb.intra4x4_pred_modes[raster], block, pitch, n, pred, kPredStride))
                refuse_intra_4x4(mb.intra4x4_pred_modes[raster], m.address);
            store_block(m.mb_coeffs.luma[raster].data(), pred, block, pitch);
        }
    }
    predict_intra_chroma_planes(m, mb_pred);
    add_chroma_residual(m, mb_pred);
}

void reconstruct_pcm_macroblock(MbDecoder& m)
{
    // The PCM samples are taken as a run of 16 bytes for each luma line and 8 for each chroma
    // line, and are copied without prediction or transform. Going through LumaAt and ChromaAt
    // keeps field macroblocks on their own lines.
    for (int y = 0; y < 16; ++y)
        std::memcpy(LumaAt(m, 0, y), m.mb_coeffs.pcm_luma[0].data() + 16 * y, 16);
    for (int component = 0; component < 2; ++component)
        for (int y = 0; y < 8; ++y)
            std::memcpy(ChromaAt(m, component, 0, y), m.mb_coeffs.pcm_chroma[component].data() + 8 * y, 8);
    // Resets all 16 blocks, so that no motion from earlier use of these entries remains.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx)
            m.Motion(bx, by) = BlockMotion{};
}

// The reference of a block's list, which must exist and carry samples.
const StorablePicture& Reference(const MbDecoder& m, int list, int refIdx)
{
    // The index is checked before the lookup. This also stops a negative index, which marks a list
    // the block does not use.
    Require(refIdx >= 0 && refIdx < m.RefCount(list));
    const StorablePicture* reference = m.RefPicture(list, refIdx);
    Require(reference && reference->HasSamples());
    return *reference;
}

// The vertical offset, in eighth chroma samples, of a field's chroma vectors into a field of the other parity.
int chroma_mv_offset(PictureStructure current, PictureStructure reference)
{
    // A bottom field reading a top field adds 2 and the opposite case subtracts 2. Equal parities,
    // and frames, need no shift.
    if (current == BOTTOM_FIELD && reference == TOP_FIELD)
        return 2;
    if (current == TOP_FIELD && reference == BOTTOM_FIELD)
        return -2;
    return 0;
}

// One list's prediction of the rectangle (x, y, width, height) of the macroblock, in luma samples.
void predict_from(MbDecoder& m, int list, const BlockMotion& motion, int x, int y, int width, int height,
                  std::int16_t* luma, std::array<std::int16_t*, 2> chroma)
{
    const StorablePicture& reference = Reference(m, list, motion.ref_idx[list]);
    const int mvx = motion.mv[list][0];
    const int mvy = motion.mv[list][1];
    // Positions are in quarter luma samples. With mb_x 2, x 8 and mvx -3 this is 4 * 40 - 3 = 157,
    // or sample 39.25. Vertically refY counts macroblock rows of the reference.
    interpolate_luma(reference.planes[0].Reference(), 4 * (16 * m.mb_x + x) + mvx, 4 * (16 * m.refY + y) + mvy, width,
                     height, luma, kPredStride);
    // Table 8-9: a field's chroma lines lie a quarter chroma line from those of the other parity.
    const int chromaMvy = mvy + chroma_mv_offset(m.Structure(), reference.structure);
    // Chroma has half the luma resolution, so the same vector counts in eighths of a chroma
    // sample: the example above gives 8 * 20 - 3 = 157, or chroma sample 19.625. The parity shift
    // applies to chroma alone.
    for (int component = 0; component < 2; ++component)
        interpolate_chroma(reference.planes[1 + component].Reference(), 8 * (8 * m.mb_x + x / 2) + mvx,
                           8 * (8 * m.refY + y / 2) + chromaMvy, width / 2, height / 2, chroma[component], kPredStride);
}

enum class Weighting {
    Default,
    Explicit,
    Implicit,
};

// P and SP slices choose by a flag, B slices by weighted_bipred_idc. Slice types and values not
// matched here use plain prediction.
Weighting WeightingOf(const MbDecoder& m)
{
    const int type = m.header.slice_type;
    if ((type == P_SLICE || type == SP_SLICE) && m.pps.weighted_pred_flag)
        return Weighting::Explicit;
    if (type == B_SLICE && m.pps.weighted_bipred_idc == 1)
        return Weighting::Explicit;
    if (type == B_SLICE && m.pps.weighted_bipred_idc == 2)
        return Weighting::Implicit;
    return Weighting::Default;
}

// The explicit weights of one reference for component 0 (Y), 1 or 2 (8.4.2.3).
PredictionWeight ExplicitWeight(const MbDecoder& m, int list, int refIdx, int component)
{
    // In a field macroblock, indices 4 and 5 both read entry 2.
    const PredWeightTable& table = m.header.pred_weight_table;
    // A field macroblock's two fields of a frame share the frame's weights.
    const WeightEntry& entry = table.weights[list][m.field ? refIdx >> 1 : refIdx];
    const int logWD = static_cast<int>(component == 0 ? table.luma_log2_weight_denom : table.chroma_log2_weight_denom);
    return {logWD, entry.weight[component], entry.offset[component]};
}

// Always in luma samples, for chroma components too; At halves the coordinates and the callers
// halve the sizes.
struct Rectangle {
    int x;
    int y;
    int width;
    int height;
};

// The samples of one component's rectangle in the prediction arrays.
std::int16_t* At(Prediction& mb_pred, int component, const Rectangle& r)
{
    if (component == 0)
        return mb_pred.luma.data() + r.y * kPredStride + r.x;
    return mb_pred.chroma[component - 1].data() + (r.y / 2) * kPredStride + r.x / 2;
}

void predict_partition(MbDecoder& m, Prediction& mb_pred, int x, int y, int width, int height)
{
    // The motion of the top left 4x4 block stands for the whole rectangle, so callers must pass
    // one whose blocks all move alike, with x and y in multiples of 4.
    const BlockMotion& motion = m.Motion(x / 4, y / 4);
    const Rectangle r{x, y, width, height};
    auto luma = At(mb_pred, 0, r);
    std::array<std::int16_t*, 2> chroma = {At(mb_pred, 1, r), At(mb_pred, 2, r)};
    // A negative index means that the list is not used. A block that uses neither list has no
    // prediction and is refused, since mb_pred would stay uninitialised.
    const bool use0 = motion.ref_idx[0] >= 0;
    const bool use1 = motion.ref_idx[1] >= 0;
    Require(use0 || use1);
    const Weighting weighting = WeightingOf(m);
    if (use0 != use1) {
        const int list = use0 ? 0 : 1;
        predict_from(m, list, motion, x, y, width, height, luma, chroma);
        // Explicit weights are applied in place. Implicit weighting has no effect with a single
        // list, so that case keeps the plain prediction.
        if (weighting == Weighting::Explicit) {
            for (int component = 0; component < 3; ++component) {
                const int shift = component == 0 ? 0 : 1;
                weight_prediction(At(mb_pred, component, r), kPredStride, width >> shift, height >> shift,
                                  ExplicitWeight(m, list, motion.ref_idx[list], component));
            }
        }
        return;
    }
    Require(m.header.slice_type == B_SLICE);
    // The second list needs its own buffer, as the first already occupies the rectangle in
    // mb_pred. Both use the same offsets and stride, and the combined result ends in mb_pred.
    Prediction bipred_scratch;
    std::array<std::int16_t*, 2> chroma1 = {At(bipred_scratch, 1, r), At(bipred_scratch, 2, r)};
    predict_from(m, 0, motion, x, y, width, height, luma, chroma);
    predict_from(m, 1, motion, x, y, width, height, At(bipred_scratch, 0, r), chroma1);
    PredictionWeight w0[3];
    PredictionWeight w1[3];
    if (weighting == Weighting::Explicit) {
        for (int component = 0; component < 3; ++component) {
            w0[component] = ExplicitWeight(m, 0, motion.ref_idx[0], component);
            w1[component] = ExplicitWeight(m, 1, motion.ref_idx[1], component);
        }
    } else if (weighting == Weighting::Implicit) {
        const StorablePicture& ref0 = Reference(m, 0, motion.ref_idx[0]);
        const StorablePicture& ref1 = Reference(m, 1, motion.ref_idx[1]);
        // These weights come from the picture order counts of the current picture and the two
        // references; a long-term reference on either side is passed on because its distance is
        // not used for scaling.
        const ImplicitWeights implicit =
            implicit_weights(m.Poc(), ref0.poc, ref1.poc, ref0.is_long_term || ref1.is_long_term);
        // All three components share the implicit weights, with a denominator of 2^5 and no
        // offset. Equal weights of 32 match the plain average: samples 100 and 51 give (3200 +
        // 1632 + 32) >> 6 = 76.
        for (int component = 0; component < 3; ++component) {
            w0[component] = {5, implicit.w0, 0};
            w1[component] = {5, implicit.w1, 0};
        }
    }
    for (int component = 0; component < 3; ++component) {
        const int shift = component == 0 ? 0 : 1;
        std::int16_t* first = At(mb_pred, component, r);
        const std::int16_t* other = At(bipred_scratch, component, r);
        if (weighting == Weighting::Default)
            average_predictions(first, kPredStride, other, kPredStride, width >> shift, height >> shift);
        else
            weight_bi_prediction(first, kPredStride, other, kPredStride, width >> shift, height >> shift, w0[component],
                                 w1[component]);
    }
}

// Whether the 4x4 blocks of the square of `size` blocks at block (bx, by) all move alike. Every sample's prediction
// depends only on its own position, vector, reference and weights, so such a square is predicted in one call.
bool UniformMotion(MbDecoder& m, int bx, int by, int size)
{
    const BlockMotion& first = m.Motion(bx, by);
    for (int y = by; y < by + size; ++y)
        for (int x = bx; x < bx + size; ++x) {
            const BlockMotion& other = m.Motion(x, y);
            // Indices are compared, not pictures. Two indices may name the same picture with
            // different weights, so they count as different; at worst this costs more and smaller
            // calls.
            if (other.VectorBits() != first.VectorBits() || other.ref_idx[0] != first.ref_idx[0] ||
                other.ref_idx[1] != first.ref_idx[1])
                return false;
        }
    return true;
}

// Direct blocks share their motion by 8x8 quarters when the sequence infers it so, else by 4x4 blocks.
void predict_direct_quarter(MbDecoder& m, Prediction& mb_pred, int quarter)
{
    const int qx = 8 * (quarter % 2);
    const int qy = 8 * (quarter / 2);
    // The flag is tested first, as it already settles that the quarter moves as one and saves the
    // comparison.
    if (m.decoder.active_sps->direct_8x8_inference_flag || UniformMotion(m, qx / 4, qy / 4, 2)) {
        predict_partition(m, mb_pred, qx, qy, 8, 8);
        return;
    }
    for (int y = 0; y < 8; y += 4)
        for (int x = 0; x < 8; x += 4)
            predict_partition(m, mb_pred, qx + x, qy + y, 4, 4);
}

void reconstruct_inter(MbDecoder& m)
{
    Prediction mb_pred;
    const Macroblock& mb = *m.mb;
    const bool bSlice = m.header.slice_type == B_SLICE;
    // mb_partitions lists nothing for this type, so it is handled here.
    if (mb.mb_type == kSkipOrDirect) {
        if (bSlice && UniformMotion(m, 0, 0, 4)) {
            // Records for later users of the macroblock that all 16 blocks share one motion. The
            // flag is set only for B macroblocks that pass the test, and is not cleared here.
            m.mb->one_motion = true;
            predict_partition(m, mb_pred, 0, 0, 16, 16);
        } else if (bSlice) {
            for (int quarter = 0; quarter < 4; ++quarter)
                predict_direct_quarter(m, mb_pred, quarter);
        } else {
            // A skipped macroblock outside B slices has a single motion, so no test is needed.
            predict_partition(m, mb_pred, 0, 0, 16, 16);
        }
    } else {
        MbPartition parts[16];
        const int count = mb_partitions(mb, m.sub_mb_type, bSlice, parts);
        // A direct quarter arrives as four consecutive entries with the same unit, and
        // predict_direct_quarter covers all of it. If quarter 2 is direct, the first entry
        // predicts it and the other three are passed over.
        int lastDirect = -1;
        for (int i = 0; i < count; ++i) {
            const MbPartition& p = parts[i];
            if (p.dir != kPredDirect) {
                predict_partition(m, mb_pred, 4 * p.x, 4 * p.y, 4 * p.width, 4 * p.height);
            } else if (p.unit != lastDirect) {
                lastDirect = p.unit;
                predict_direct_quarter(m, mb_pred, p.unit);
            }
        }
    }
    // Skipped macroblocks take this path too, since the prediction itself is requantised even when
    // there are no levels.
    if (m.header.slice_type == SP_SLICE) {
        add_sp_residual(m, mb_pred);
        return;
    }
    add_luma_residual(m, mb_pred);
    add_chroma_residual(m, mb_pred);
}

} // namespace

void reconstruct_macroblock(MbDecoder& m)
{
    // PCM is tested first, so it gets the plain copy whether or not IsIntraType also accepts it.
    // Whatever is neither PCM nor intra is treated as inter.
    const int type = m.mb->mb_type;
    if (type == kIPCM)
        reconstruct_pcm_macroblock(m);
    else if (IsIntraType(type))
        reconstruct_intra(m);
    else
        reconstruct_inter(m);
}

} // namespace vorn::h264
