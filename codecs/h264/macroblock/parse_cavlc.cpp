/*
 * Reads one CAVLC macroblock straight from the slice's bitstream. Each element starts where the
 * last one ended, so the order of the calls is the syntax itself: mb_type, then pcm samples, or
 * else sub types, intra modes or motion, cbp, QP delta, luma and chroma levels. Reading also
 * depends on earlier results, as the coefficient counts kept in each Macroblock choose the code
 * tables for the blocks to its right and below. Levels land in m.residual, with DC levels
 * unscaled, while m.qp runs on from macroblock to macroblock.
 */
#include "codecs/h264/entropy/cavlc.h"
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
constexpr int kMaxVectorDifference = 32768;
constexpr int kMaxQpDelta = 25;
constexpr int kMaxChromaPredMode = 3;
constexpr std::uint32_t kPcmSamples = 256 + 2 * 64;

// The Intra 16x16 types: prediction mode, chroma pattern and luma pattern from mb_type 1..24 (table 7-11).
void interpret_intra16x16(Macroblock& mb, int t)
{
    mb.mb_type = kIntra16x16;
    mb.intra16x16_pred_mode = (t - 1) % 4;
    // The last type, 24, gives mode 23 % 4 = 3 and chroma pattern (23 / 4) % 3 = 2, so with all
    // luma quarters cbp = 32 | 15 = 47.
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
    // P type 4 is P_8x8ref0, whose reference indices are not coded and are all taken as 0.
    m.p8x8_ref0 = !bSlice && t == 4;
}

// 8.3.1.1: the predicted Intra 4x4 mode, DC where a neighbour is missing or, under constrained intra prediction,
// inter.
int predicted_intra4x4_mode(MbDecoder& m, int bx, int by)
{
    const Neighbour a = m.Locate(4 * bx - 1, 4 * by);
    const Neighbour b = m.Locate(4 * bx, 4 * by - 1);
    const bool constrained = m.pps.constrained_intra_pred_flag;
    auto usable = [&](const Neighbour& n) {
        return n.mb && (!constrained || IsIntraType(n.mb->mb_type) || n.mb == m.mb);
    };
    if (!usable(a) || !usable(b))
        return kIntra4x4Dc;
    // A neighbour of another type counts as DC, and the lower mode number wins. The division by 4
    // turns a sample position into a block: x 15, y 4 is entry 4 * 1 + 3 = 7.
    auto mode = [&](const Neighbour& n) -> int {
        return n.mb->mb_type == kIntra4x4 ? n.mb->intra4x4_pred_mode[4 * (n.y / 4) + n.x / 4]
                                          : static_cast<int>(kIntra4x4Dc);
    };
    return std::min(mode(a), mode(b));
}

void read_intra_pred_modes(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    if (m.mb->mb_type == kIntra4x4) {
        // Blocks come in coding order, not raster order. Each mode must be stored before the next
        // block is read, because the next prediction may use it.
        for (const int raster : kBlockRaster) {
            const int bx = raster % 4;
            const int by = raster / 4;
            const int coded = read_intra_pred_mode_cavlc(bits);
            const int predicted = predicted_intra4x4_mode(m, bx, by);
            m.mb->intra4x4_pred_mode[raster] = static_cast<std::int8_t>(coded < 0           ? predicted
                                                                        : coded < predicted ? coded
                                                                                            : coded + 1);
        }
    }
    m.mb->chroma_pred_mode = ue_v(bits, kMaxChromaPredMode);
}

// The motion syntax of CAVLC: te(v) reference indices (9.1.2) and se(v) differences.
struct CavlcMotionReader final : MotionReader {
    explicit CavlcMotionReader(Bitstream& stream) : bits(stream) {}

    int RefIdx(MbDecoder&, int /*list*/, int /*x*/, int /*y*/, int maxIndex) override
    {
        // With only two possible indices te(v) is a single inverted bit: 1 means index 0 and 0
        // means index 1.
        if (maxIndex == 1)
            return u_1(bits) ? 0 : 1;
        return ue_v(bits, maxIndex);
    }
    int Mvd(MbDecoder&, int /*list*/, int /*component*/, int /*x*/, int /*y*/) override
    {
        return se_v(bits, -kMaxVectorDifference, kMaxVectorDifference);
    }

    // The slice's own stream, not a copy, so motion reads move the position that the residual
    // continues from.
    Bitstream& bits;
};

// The neighbours' coefficient counts give nC (9.2.1); blocks are in raster position within the macroblock.
int luma_nc(MbDecoder& m, int bx, int by)
{
    const Neighbour a = m.Locate(4 * bx - 1, 4 * by);
    const Neighbour b = m.Locate(4 * bx, 4 * by - 1);
    // Called only for a neighbour that exists; a missing one is passed on as a null macroblock
    // with count 0.
    auto total = [](const Neighbour& n) { return static_cast<int>(n.mb->total_coeff[4 * (n.y / 4) + n.x / 4]); };
    return predict_nc(a.mb, a.mb ? total(a) : 0, b.mb, b.mb ? total(b) : 0);
}

int chroma_nc(MbDecoder& m, int component, int bx, int by)
{
    const Neighbour a = m.Locate(4 * bx - 1, 4 * by, true);
    const Neighbour b = m.Locate(4 * bx, 4 * by - 1, true);
    auto total = [&](const Neighbour& n) {
        // Chroma counts follow the 16 luma ones, four to a component in rows of two: component 1
        // at x 7, y 3 is entry 16 + 4 + 0 + 1 = 21.
        return static_cast<int>(n.mb->total_coeff[16 + 4 * component + 2 * (n.y / 4) + n.x / 4]);
    };
    return predict_nc(a.mb, a.mb ? total(a) : 0, b.mb, b.mb ? total(b) : 0);
}

// Reads one block and places its levels by the zig-zag scan from position `first`; returns TotalCoeff.
int read_block(Bitstream& bits, int nC, int first, int maxCoeff, std::array<int, 16>& scanned)
{
    int levels[16];
    int runs[16];
    const int total = read_coeff_block_cavlc(bits, nC, maxCoeff, levels, runs);
    scanned.fill(0);
    // Each run counts the zeros skipped before its level. With first = 0 and runs 0 and 2, the
    // levels land at positions 0 and 3. With first = 1 the same runs give 1 and 4, so entry 0
    // stays free for the DC level.
    int position = first - 1;
    for (int k = 0; k < total; ++k) {
        position += runs[k] + 1;
        // The runs come from the stream, so their sum must be checked before it is used as an
        // index.
        Require(position < first + maxCoeff);
        scanned[position] = levels[k];
    }
    return total;
}

// Takes levels by scan position and writes them by raster position. QP 30 uses the factor for 30 %
// 6 = 0 shifted left by 30 / 6 = 5. Zero levels are skipped, so coeffs must be zero beforehand.
void scale_block(const std::array<int, 16>& scanned, int first, int qp, std::array<std::int16_t, 16>& coeffs)
{
    for (int i = first; i < 16; ++i) {
        if (scanned[i] == 0)
            continue;
        const int raster = kZigZagScan[i];
        coeffs[raster] = static_cast<std::int16_t>((scanned[i] * dequant_factor(qp % 6, raster)) << (qp / 6));
    }
}

void read_luma_residual(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    Macroblock& mb = *m.mb;
    const bool intra16 = mb.mb_type == kIntra16x16;
    std::array<int, 16> scanned{};
    if (intra16) {
        // The DC block takes its nC from the neighbours of block 0. Its own count is dropped;
        // total_coeff holds only the AC counts for this type.
        read_block(bits, luma_nc(m, 0, 0), 0, 16, scanned);
        for (int i = 0; i < 16; ++i)
            m.residual.luma_dc[kZigZagScan[i]] = scanned[i];
    }
    for (int i8 = 0; i8 < 4; ++i8) {
        // Nothing is read for a clear quarter. Its counts must already be 0, since luma_nc uses
        // them for later blocks.
        if (!(mb.cbp & (1 << i8)))
            continue;
        for (int i4 = 0; i4 < 4; ++i4) {
            const int raster = kBlockRaster[4 * i8 + i4];
            const int bx = raster % 4;
            const int by = raster / 4;
            const int first = intra16 ? 1 : 0;
            const int total = read_block(bits, luma_nc(m, bx, by), first, 16 - first, scanned);
            // Stored before the next block is read, whose nC may depend on it.
            mb.total_coeff[raster] = static_cast<std::uint8_t>(total);
            if (total != 0)
                mb.coded_block_bits |= 1u << raster;
            scale_block(scanned, first, mb.qp, m.residual.luma[raster]);
        }
    }
}

void read_chroma_residual(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    Macroblock& mb = *m.mb;
    const int chromaPattern = mb.cbp >> 4;
    if (chromaPattern == 0)
        return;
    const int qpc = chroma_qp(mb.qp, m.pps.chroma_qp_index_offset);
    for (int component = 0; component < 2; ++component) {
        int levels[16];
        int runs[16];
        // Chroma DC has a code table of its own, chosen by a fixed nC instead of the neighbours'
        // counts.
        const int total = read_coeff_block_cavlc(bits, kChromaDcNc, 4, levels, runs);
        int position = -1;
        for (int k = 0; k < total; ++k) {
            position += runs[k] + 1;
            Require(position < 4);
            m.residual.chroma_dc[component][position] = levels[k];
        }
        if (total != 0)
            mb.coded_block_bits |= 0xF0000u << (4 * component);
    }
    // Pattern 1 ends here with DC levels only; pattern 2 goes on to the AC levels of both
    // components.
    if (chromaPattern < 2)
        return;
    std::array<int, 16> scanned{};
    for (int component = 0; component < 2; ++component) {
        for (int block = 0; block < 4; ++block) {
            const int total = read_block(bits, chroma_nc(m, component, block % 2, block / 2), 1, 15, scanned);
            mb.total_coeff[16 + 4 * component + block] = static_cast<std::uint8_t>(total);
            if (total != 0)
                mb.coded_block_bits |= 1u << (16 + 4 * component + block);
            scale_block(scanned, 1, qpc, m.residual.chroma[component][block]);
        }
    }
}

void read_residual(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    Macroblock& mb = *m.mb;
    if (mb.mb_type != kIntra16x16) {
        // There are 48 codes, one for each of 16 luma patterns times 3 chroma patterns. Intra and
        // inter macroblocks order them differently, so mb_type must be known first.
        const std::uint32_t code = ue_v(bits, 47);
        mb.cbp = IsIntraType(mb.mb_type) ? map_cbp_intra(code) : map_cbp_inter(code);
    }
    if (mb.cbp != 0 || mb.mb_type == kIntra16x16) {
        mb.qp_delta = se_v(bits, -kMaxQpDelta - 1, kMaxQpDelta);
        // Adding 52 before the remainder keeps it from going negative: QP 10 with delta -26 gives
        // 36 % 52 = 36.
        m.qp = (m.qp + mb.qp_delta + 52) % 52;
        mb.qp = m.qp;
    }
    read_luma_residual(m);
    read_chroma_residual(m);
}

void read_pcm_samples(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    bits.AlignToByte();
    for (std::uint8_t& sample : m.residual.pcm_luma[0])
        sample = static_cast<std::uint8_t>(u_v(8, bits));
    for (auto& plane : m.residual.pcm_chroma)
        for (std::uint8_t& sample : plane)
            sample = static_cast<std::uint8_t>(u_v(8, bits));
    // One check after the last sample covers all the reads above.
    Require(!bits.Overrun());
    Macroblock& mb = *m.mb;
    mb.qp = 0; // 8.7.2.2: the filter takes QP 0 for pcm samples
    // Pcm blocks count as full, so a neighbour's nC is computed from 16 here.
    mb.total_coeff.fill(16);
    mb.coded_block_bits = 0xFFFFFFu;
    static_assert(kPcmSamples == 384);
}

} // namespace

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

void parse_macroblock_cavlc(MbDecoder& m)
{
    Bitstream& bits = m.slice.bits;
    Macroblock& mb = *m.mb;
    const int sliceType = m.header.slice_type;
    const int interTypes = sliceType == B_SLICE ? kBMbTypes : IsIntraSlice(sliceType) ? 0 : kPMbTypes;
    const int t = ue_v(bits, interTypes + kIntraMbTypes - 1);
    if (IsIntraSlice(sliceType))
        interpret_mb_type_i(mb, t);
    else
        interpret_mb_type_inter(m, t);

    if (mb.mb_type == kIPCM) {
        read_pcm_samples(m);
        return;
    }
    // The four sub types stand together ahead of all reference indices and vector differences.
    if (mb.mb_type == kInter8x8) {
        for (int& sub : m.sub_mb_type)
            sub = ue_v(bits, sub_mb_count(sliceType == B_SLICE) - 1);
    }
    if (IsIntraType(mb.mb_type)) {
        read_intra_pred_modes(m);
    } else {
        CavlcMotionReader reader(bits);
        read_motion_info(m, reader);
    }
    read_residual(m);
}

} // namespace vorn::h264
