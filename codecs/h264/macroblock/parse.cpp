/*
 * Turns the syntax elements of one macroblock into decoder state, taking the values from a
 * MacroblockSyntax object rather than from the bitstream itself. The type comes first because it
 * decides what follows: samples for I_PCM, otherwise intra modes or motion, then the residual.
 * Types, modes and coefficient counts go to the current Macroblock, where later blocks look them
 * up as neighbours. Levels go to m.mb_coeffs, the DC ones still unscaled. m.qp carries over from
 * one macroblock to the next, since each QP delta adds to it.
 */
#include "codecs/h264/kernels/intra.h"
#include "codecs/h264/kernels/quant_tables.h"
#include "codecs/h264/kernels/transform.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/macroblock/partitions.h"
#include "codecs/h264/support/error.h"
#include "codecs/h264/support/scans.h"

namespace vorn::h264 {

namespace {

constexpr int kIntraMbTypes = 26; // I slices: 0 Intra 4x4, 1..24 Intra 16x16, 25 I_PCM
constexpr int kPMbTypes = 5;      // before the intra types of P slices
constexpr int kBMbTypes = 23;
// The range is lopsided, -26..25, so the lower bound is written as -kMaxQpDelta - 1.
constexpr int kMaxQpDelta = 25;
constexpr int kMaxChromaPredMode = 3;

// The Intra 16x16 types: prediction mode, chroma pattern and luma pattern from mb_type 1..24 (table 7-11).
void interpret_intra16x16(Macroblock& mb, int t)
{
    mb.mb_type = kIntra16x16;
    // Type 18, for example, gives mode 17 % 4 = 1, chroma pattern (17 / 4) % 3 = 1 and, being at
    // least 13, all four luma quarters: cbp = 16 | 15 = 31.
    mb.intra16x16_pred_mode = (t - 1) % 4;
    mb.cbp = (((t - 1) / 4) % 3) << 4 | (t >= 13 ? 15 : 0);
    mb.quarter_pred_dir.fill(-1);
}

void interpret_mb_type_i(Macroblock& mb, int t)
{
    Require(t < kIntraMbTypes);
    if (t == 0) {
        mb.mb_type = kIntra4x4;
        mb.quarter_mode.fill(11);
        mb.quarter_pred_dir.fill(-1);
    } else if (t == kIntraMbTypes - 1) {
        mb.mb_type = kIPCM;
        mb.quarter_pred_dir.fill(-1);
    } else {
        interpret_intra16x16(mb, t);
    }
}

// P mb_type 0..4 (table 7-13) and B mb_type 0..22 (table 7-14), then the I types.
void interpret_mb_type_inter(MbDecoder& m, int t)
{
    const bool bSlice = m.header.slice_type == B_SLICE;
    const int interTypes = bSlice ? kBMbTypes : kPMbTypes;
    if (t >= interTypes) {
        interpret_mb_type_i(*m.mb, t - interTypes);
        return;
    }
    interpret_inter_mb_type(*m.mb, bSlice, t);
    m.p8x8_ref0 = !bSlice && t == 4;
}

// 8.3.1.1: the predicted Intra 4x4 mode, DC where a neighbour is missing or, under constrained intra prediction,
// inter.
int predicted_intra4x4_mode(MbDecoder& m, int bx, int by)
{
    // The samples just left of and just above the block. For inner blocks they fall in the current
    // macroblock, so the modes of the blocks read earlier must already be stored.
    const NeighbourPosition a = m.get_neighbour_luma(4 * bx - 1, 4 * by);
    const NeighbourPosition b = m.get_neighbour_luma(4 * bx, 4 * by - 1);
    const bool constrained = m.pps.constrained_intra_pred_flag;
    auto usable = [&](const NeighbourPosition& n) {
        return n.mb && (!constrained || IsIntraType(n.mb->mb_type) || n.mb == m.mb);
    };
    if (!usable(a) || !usable(b))
        return kIntra4x4Dc;
    auto mode = [&](const NeighbourPosition& n) -> int {
        return n.mb->mb_type == kIntra4x4 ? n.mb->intra4x4_pred_modes[4 * (n.y / 4) + n.x / 4]
                                          : static_cast<int>(kIntra4x4Dc);
    };
    return std::min(mode(a), mode(b));
}

void read_intra_pred_modes(MbDecoder& m, MacroblockSyntax& syntax)
{
    if (m.mb->mb_type == kIntra4x4) {
        for (const int raster : luma_block_order) {
            const int bx = raster % 4;
            const int by = raster / 4;
            const int coded = syntax.IntraMode(m);
            const int predicted = predicted_intra4x4_mode(m, bx, by);
            // A negative value means the prediction holds. Otherwise the coded number leaves out
            // the predicted mode: with prediction 2, coded 1 stays 1 and coded 2 becomes 3.
            m.mb->intra4x4_pred_modes[raster] = static_cast<std::int8_t>(coded < 0           ? predicted
                                                                         : coded < predicted ? coded
                                                                                             : coded + 1);
        }
    }
    m.mb->chroma_pred_mode = syntax.ChromaMode(m);
    if (m.mb->chroma_pred_mode < 0 || m.mb->chroma_pred_mode > kMaxChromaPredMode) {
        error(600, "illegal chroma intra pred mode!\n");
        Refuse();
    }
}

// 8.5.6: the coefficients of field macroblocks run down the columns first, those of frame ones in zig-zag.
const std::array<std::uint8_t, 16>& InverseScan(const MbDecoder& m)
{
    return m.picture.structure != FRAME || m.field ? kFieldScan : kZigZagScan;
}

// Moves levels from scan order to raster order and scales them. The scale doubles every six QP
// steps: QP 28 takes the factor for 28 % 6 = 4 and shifts it by 28 / 6 = 4, that is, times 16.
// Zero levels are not written, so coeffs must hold zeros beforehand. With first = 1, entry 0 is
// left for the DC level.
void scale_block(const std::array<int, 16>& scanned, const std::array<std::uint8_t, 16>& scan, int first, int qp,
                 std::array<std::int16_t, 16>& coeffs)
{
    for (int i = first; i < 16; ++i) {
        if (scanned[i] == 0)
            continue;
        const int raster = scan[i];
        coeffs[raster] = static_cast<std::int16_t>((scanned[i] * dequant_factor(qp % 6, raster)) << (qp / 6));
    }
}

void read_luma_residual(MbDecoder& m, MacroblockSyntax& syntax)
{
    Macroblock& mb = *m.mb;
    const bool intra16 = mb.mb_type == kIntra16x16;
    std::array<int, 16> scanned{};
    if (intra16) {
        // The DC levels reach every block's first coefficient.
        m.mb_coeffs.filled |= 0xFFFFu | MacroblockResidual::kDcFilled;
        syntax.ResidualBlock(m, kLumaDcBlock, 0, 0, 0, 16, scanned);
        for (int i = 0; i < 16; ++i)
            m.mb_coeffs.luma_dc[InverseScan(m)[i]] = scanned[i];
    }
    for (int i8 = 0; i8 < 4; ++i8) {
        // One cbp bit covers an 8x8 quarter. The blocks of a clear quarter keep the counts and
        // coefficients they had, so these must be zero on entry.
        if (!(mb.cbp & (1 << i8)))
            continue;
        for (int i4 = 0; i4 < 4; ++i4) {
            const int raster = luma_block_order[4 * i8 + i4];
            const int first = intra16 ? 1 : 0;
            const int total =
                syntax.ResidualBlock(m, intra16 ? kLumaAcBlock : kLuma4x4Block, 0, raster, first, 16 - first, scanned);
            mb.total_coeff[raster] = static_cast<std::uint8_t>(total);
            if (total != 0) {
                mb.coded_block_bits |= 1u << raster;
                m.mb_coeffs.filled |= 1u << raster;
            }
            scale_block(scanned, InverseScan(m), first, mb.qp, m.mb_coeffs.luma[raster]);
        }
    }
}

void read_chroma_residual(MbDecoder& m, MacroblockSyntax& syntax)
{
    Macroblock& mb = *m.mb;
    const int chromaPattern = mb.cbp >> 4;
    if (chromaPattern == 0)
        return;
    // The DC levels reach the first coefficient of every chroma block.
    m.mb_coeffs.filled |= 0xFF0000u | MacroblockResidual::kDcFilled;
    const int qpc = chroma_qp(mb.qp, m.pps.chroma_qp_index_offset);
    for (int component = 0; component < 2; ++component) {
        std::array<int, 16> scanned{};
        const int total = syntax.ResidualBlock(m, kChromaDcBlock, component, 0, 0, 4, scanned);
        // Chroma DC levels need no reordering and stay in coded order.
        std::copy_n(scanned.begin(), 4, m.mb_coeffs.chroma_dc[component].begin());
        // A chroma DC level feeds all four blocks of its component, so four bits are set at once:
        // 16..19 for component 0, 20..23 for component 1.
        if (total != 0)
            mb.coded_block_bits |= 0xF0000u << (4 * component);
    }
    if (chromaPattern < 2)
        return;
    std::array<int, 16> scanned{};
    for (int component = 0; component < 2; ++component) {
        for (int block = 0; block < 4; ++block) {
            const int total = syntax.ResidualBlock(m, kChromaAcBlock, component, block, 1, 15, scanned);
            mb.total_coeff[16 + 4 * component + block] = static_cast<std::uint8_t>(total);
            if (total != 0)
                mb.coded_block_bits |= 1u << (16 + 4 * component + block);
            scale_block(scanned, InverseScan(m), 1, qpc, m.mb_coeffs.chroma[component][block]);
        }
    }
}

void read_residual(MbDecoder& m, MacroblockSyntax& syntax)
{
    Macroblock& mb = *m.mb;
    if (mb.mb_type != kIntra16x16)
        mb.cbp = syntax.Cbp(m);
    // Intra 16x16 carries a delta even with cbp 0, because its DC levels are always coded. Without
    // a delta both QPs stay as they were.
    if (mb.cbp != 0 || mb.mb_type == kIntra16x16) {
        mb.qp_delta = syntax.QpDelta(m);
        Require(mb.qp_delta >= -kMaxQpDelta - 1 && mb.qp_delta <= kMaxQpDelta);
        // Wraps within 0..51: QP 50 with delta 5 gives 107 % 52 = 3, and QP 3 with delta -10 gives
        // 45.
        m.qp = (m.qp + mb.qp_delta + 52) % 52;
        mb.qp = m.qp;
    }
    read_luma_residual(m, syntax);
    read_chroma_residual(m, syntax);
}

void read_pcm_samples(MbDecoder& m, MacroblockSyntax& syntax)
{
    syntax.PcmSamples(m);
    Macroblock& mb = *m.mb;
    // m.qp is left alone, so the next delta still starts from the QP before the pcm macroblock.
    mb.qp = 0; // 8.7.2.2: the filter takes QP 0 for pcm samples
    mb.total_coeff.fill(16);
    mb.coded_block_bits = 0xFFFFFFu;
    mb.coded_flag_bits = 0x7FFFFFFu;
}

} // namespace

// For a macroblock already known to be skipped: no syntax is read and no residual is stored. B
// slices use direct motion, others the P skip prediction from list 0.
void parse_skip_macroblock(MbDecoder& m)
{
    Macroblock& mb = *m.mb;
    mb.mb_type = kSkipOrDirect;
    mb.skip_flag = true;
    if (m.header.slice_type == B_SLICE) {
        mb.quarter_pred_dir.fill(kPredDirect);
        derive_direct_motion(m, 0xF);
    } else {
        mb.quarter_pred_dir.fill(kPredL0);
        derive_p_skip_motion(m);
    }
}

void parse_macroblock(MbDecoder& m, MacroblockSyntax& syntax)
{
    Macroblock& mb = *m.mb;
    const int sliceType = m.header.slice_type;
    const int t = syntax.MbType(m);
    if (IsIntraSlice(sliceType))
        interpret_mb_type_i(mb, t);
    else
        interpret_mb_type_inter(m, t);

    if (mb.mb_type == kIPCM) {
        read_pcm_samples(m, syntax);
        return;
    }
    // All four sub types come before the motion syntax. Each is checked before it is used to look
    // up the direction of its quarter.
    if (mb.mb_type == kInter8x8) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            m.sub_mb_type[quarter] = syntax.SubMbType(m);
            Require(m.sub_mb_type[quarter] >= 0 && m.sub_mb_type[quarter] < sub_mb_count(sliceType == B_SLICE));
            mb.quarter_pred_dir[quarter] = sub_mb_direction(sliceType == B_SLICE, m.sub_mb_type[quarter]);
        }
    }
    if (IsIntraType(mb.mb_type))
        read_intra_pred_modes(m, syntax);
    else
        read_motion_info(m, syntax);
    read_residual(m, syntax);
}

} // namespace vorn::h264
