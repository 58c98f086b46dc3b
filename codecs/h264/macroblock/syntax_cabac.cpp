#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/macroblock/partitions.h"
#include "codecs/h264/support/error.h"
#include "codecs/h264/support/scans.h"

#include <cstdlib>

namespace vorn::h264 {

namespace {

constexpr int kMaxExpGolombOnes = 16;
constexpr int kMaxMvdPrefix = 9; // uCoff of the vector differences (9.3.2.3)
constexpr int kMaxLevelPrefix = 14;
constexpr int kPcmBytes = 256 + 2 * 64;

// The contexts of the intra suffix of B mb_type (ctxIdx 33..35), which the shared records do not hold.
constexpr int kBIntraSuffixFirst = 33;

struct CabacSyntax final : MacroblockSyntax {
    CabacSyntax(MbDecoder& m, DataPartition& partition) : bits(*partition.bitstream), engine(partition.de_cabac)
    {
        const int model = IsIntraSlice(m.header.slice_type) ? 0 : static_cast<int>(m.header.cabac_init_idc) + 1;
        init_cabac_contexts(motion, texture, IsIntraSlice(m.header.slice_type),
                            static_cast<int>(m.header.cabac_init_idc), m.header.qp);
        for (int i = 0; i < 3; ++i) {
            const CabacInitPair pair = kCabacInitTable[kBIntraSuffixFirst + i][model];
            init_context_state(bIntraSuffix[i], pair.m, pair.n, m.header.qp);
        }
        start_arithmetic_decoder(partition);
    }

    int Bin(ContextState& context) { return decode_bin(engine, context); }
    int Bypass() { return decode_bypass(engine); }

    // NeighbourPosition conditions on whole macroblocks.
    static bool IsSkip(const Macroblock* mb) { return mb && mb->skip_flag; }

    int read_skip_flag_cabac(MbDecoder& m)
    {
        const int ctxInc = (m.left_mb && !m.left_mb->skip_flag) + (m.up_mb && !m.up_mb->skip_flag);
        ContextState& context = m.header.slice_type == B_SLICE ? motion.mb_type_contexts[2][7 + ctxInc]
                                                               : motion.mb_type_contexts[1][ctxInc];
        return Bin(context);
    }

    // mb_field_decoding_flag (9.3.3.1.1.1): by the field pairs among the pairs to the left and above.
    bool read_field_flag_cabac(MbDecoder& m)
    {
        auto field = [&](int pairTop) { return pairTop >= 0 && m.decoder.mb_data[pairTop].mb_field ? 1 : 0; };
        return Bin(motion.mb_aff_contexts[field(m.pair[0]) + field(m.pair[1])]) != 0;
    }

    // The contexts of the I types' bins after the first: luma pattern, chroma pattern, its second bin, and the two
    // bins of the prediction mode (table 9-39).
    struct IntraTypeContexts {
        ContextState& luma;
        ContextState& chroma;
        ContextState& chroma2;
        ContextState& predHigh;
        ContextState& predLow;
    };

    // The binarization of the I types (table 9-36): 0 I_NxN, 25 I_PCM, else 1 + mode + 4 chroma + 12 luma.
    int IntraType(ContextState& first, const IntraTypeContexts& c)
    {
        if (!Bin(first))
            return 0;
        if (decode_terminate(engine))
            return 25;
        const int luma = Bin(c.luma);
        int chroma = Bin(c.chroma);
        if (chroma)
            chroma += Bin(c.chroma2);
        const int high = Bin(c.predHigh);
        const int low = Bin(c.predLow);
        return 1 + 2 * high + low + 4 * chroma + 12 * luma;
    }

    int MbType(MbDecoder& m) override
    {
        const int type = m.header.slice_type;
        if (IsIntraSlice(type)) {
            auto condition = [](const Macroblock* mb) { return mb && mb->mb_type != kIntra4x4; };
            const int ctxInc = condition(m.left_mb) + condition(m.up_mb);
            auto& row = motion.mb_type_contexts[0]; // ctxIdx 3..5 in slots 0..2, 6..10 in slots 4..8
            return IntraType(row[ctxInc], {row[4], row[5], row[6], row[7], row[8]});
        }
        if (type == B_SLICE)
            return BType(m);
        return PType();
    }

    int PType()
    {
        auto& row = motion.mb_type_contexts[1]; // ctxIdx 14..16 in slots 4..6, 17..20 in slots 7..10
        if (Bin(row[4]) == 0) {
            // P_L0_16x16 000, P_8x8 001, P_L0_L0_8x16 010, P_L0_L0_16x8 011.
            if (Bin(row[5]) == 0)
                return Bin(row[6]) ? 3 : 0;
            return Bin(row[7]) ? 1 : 2;
        }
        return 5 + IntraType(row[7], {row[8], row[9], row[9], row[10], row[10]});
    }

    int BType(MbDecoder& m)
    {
        auto& row = motion.mb_type_contexts[2]; // ctxIdx 27..29 in slots 0..2, 30..32 in slots 4..6
        auto condition = [](const Macroblock* mb) { return mb && !mb->skip_flag && mb->mb_type != kSkipOrDirect; };
        const int ctxInc = condition(m.left_mb) + condition(m.up_mb);
        if (!Bin(row[ctxInc]))
            return 0; // B_Direct_16x16
        // Bin 2 takes ctxIdx 32 after a bin 1 of 0, and 31 after a 1.
        if (!Bin(row[4]))
            return 1 + Bin(row[6]); // B_L0_16x16, B_L1_16x16
        int bits4 = Bin(row[5]);
        for (int i = 1; i < 4; ++i)
            bits4 = bits4 << 1 | Bin(row[6]);
        if (bits4 < 8)
            return 3 + bits4; // 3..10: 1 0 b b b
        if (bits4 == 13)
            return 23 + IntraType(row[6], {bIntraSuffix[0], bIntraSuffix[1], bIntraSuffix[1], bIntraSuffix[2],
                                           bIntraSuffix[2]});
        if (bits4 == 14)
            return 11; // B_L1_L0_8x16
        if (bits4 == 15)
            return 22; // B_8x8
        // 1 1 b b b b: 12..21
        const int b5 = Bin(row[6]);
        return 12 + 2 * (bits4 - 8) + b5;
    }

    int SubMbType(MbDecoder& m) override
    {
        if (m.header.slice_type != B_SLICE) {
            auto& c = motion.b8_type_contexts[0];
            // P_L0_8x8 1, P_L0_8x4 00, P_L0_4x8 011, P_L0_4x4 010.
            if (Bin(c[1]))
                return 0;
            if (!Bin(c[3]))
                return 1;
            return Bin(c[4]) ? 2 : 3;
        }
        auto& c = motion.b8_type_contexts[1]; // ctxIdx 36..39
        auto two = [&] {
            const int high = Bin(c[3]);
            return 2 * high + Bin(c[3]);
        };
        if (!Bin(c[0]))
            return 0; // direct
        if (!Bin(c[1]))
            return 1 + Bin(c[3]);
        if (Bin(c[2])) {
            if (Bin(c[3]))
                return 11 + Bin(c[3]);
            return 7 + two();
        }
        return 3 + two();
    }

    int IntraMode(MbDecoder&) override
    {
        if (Bin(texture.ipr_contexts[0]))
            return -1;
        int rem = 0;
        for (int i = 0; i < 3; ++i)
            rem |= Bin(texture.ipr_contexts[1]) << i;
        return rem;
    }

    int ChromaMode(MbDecoder& m) override
    {
        auto condition = [](const Macroblock* mb) {
            return mb && IsIntraType(mb->mb_type) && mb->mb_type != kIPCM && mb->chroma_pred_mode != 0;
        };
        const int ctxInc = condition(m.left_mb) + condition(m.up_mb);
        if (!Bin(texture.cipr_contexts[ctxInc]))
            return 0;
        if (!Bin(texture.cipr_contexts[3]))
            return 1;
        return Bin(texture.cipr_contexts[3]) ? 3 : 2;
    }

    int Cbp(MbDecoder& m) override
    {
        // 9.3.3.1.1.4: each 8x8 bit from the bits to its left and above, in this macroblock or the neighbours.
        int luma = 0;
        for (int b8 = 0; b8 < 4; ++b8) {
            const int bx = 2 * (b8 % 2);
            const int by = 2 * (b8 / 2);
            auto condition = [&](int x, int y) {
                const NeighbourPosition n = m.get_neighbour_luma(4 * x, 4 * y);
                if (!n.mb)
                    return 0;
                if (n.mb == m.mb)
                    return ((luma >> (2 * (n.y / 8) + n.x / 8)) & 1) == 0 ? 1 : 0;
                if (n.mb->mb_type == kIPCM)
                    return 0;
                if (!n.mb->skip_flag && ((n.mb->cbp >> (2 * (n.y / 8) + n.x / 8)) & 1) != 0)
                    return 0;
                return 1;
            };
            const int ctxInc = condition(bx - 1, by) + 2 * condition(bx, by - 1);
            luma |= Bin(texture.cbp_contexts[0][ctxInc]) << b8;
        }
        auto chromaCondition = [](const Macroblock* mb, int least) {
            return mb && (mb->mb_type == kIPCM || (!mb->skip_flag && (mb->cbp >> 4) >= least));
        };
        int ctxInc = chromaCondition(m.left_mb, 1) + 2 * chromaCondition(m.up_mb, 1);
        int chroma = 0;
        if (Bin(texture.cbp_contexts[1][ctxInc])) {
            ctxInc = chromaCondition(m.left_mb, 2) + 2 * chromaCondition(m.up_mb, 2);
            chroma = Bin(texture.cbp_contexts[2][ctxInc]) ? 2 : 1;
        }
        return luma | chroma << 4;
    }

    int QpDelta(MbDecoder& m) override
    {
        // The context follows the previous macroblock of the slice in decoding order.
        const int ctxInc = m.prev_qp_delta != 0 ? 1 : 0;
        if (!Bin(motion.delta_qp_contexts[ctxInc]))
            return 0;
        // The mapped value of mb_qp_delta lies below 2 * 53 (its range is -26..25).
        const int k = 1 + decode_unary(motion.delta_qp_contexts + 2, 1, 2 * 53 - 2);
        return k % 2 ? (k + 1) / 2 : -(k / 2);
    }

    // ref_idx (9.3.3.1.1.6): the neighbours count when they use the list with an index above 0.
    int RefIdx(MbDecoder& m, int list, int subblock_x, int subblock_y, int maxIndex) override
    {
        auto condition = [&](int xN, int yN) {
            const NeighbourPosition n = m.get_neighbour_luma(4 * xN, 4 * yN);
            if (!n.mb || n.mb->skip_flag || IsIntraType(n.mb->mb_type))
                return 0;
            const int quarter = 2 * (n.y / 8) + n.x / 8;
            if (n.mb->quarter_pred_dir[quarter] == kPredDirect)
                return 0;
            const BlockMotion& motion = m.MotionAt(n);
            // A field neighbour of a frame macroblock counts fields: index 1 is still the first frame.
            const int least = m.mbaff && !m.field && n.mb->mb_field ? 1 : 0;
            return motion.ref_idx[list] > least ? 1 : 0;
        };
        const int ctxInc = condition(subblock_x - 1, subblock_y) + 2 * condition(subblock_x, subblock_y - 1);
        if (!Bin(motion.ref_no_contexts[0][ctxInc]))
            return 0;
        Require(maxIndex >= 1);
        return 1 + decode_unary(motion.ref_no_contexts[0] + 4, 1, maxIndex - 1);
    }

    // A unary bin string (9.3.2.2): the number of 1 bins before a 0, the first bin read with `context[0]` and the
    // others with `context[offset]`. More than `maxOnes` of them refuse the slice.
    int decode_unary(ContextState* context, int offset, int maxOnes)
    {
        int ones = 0;
        for (ContextState* next = context; Bin(*next); next = context + offset)
            Require(++ones <= maxOnes);
        return ones;
    }

    int Mvd(MbDecoder& m, int list, int component, int subblock_x, int subblock_y) override
    {
        auto absolute = [&](int xN, int yN) {
            const NeighbourPosition n = m.get_neighbour_luma(4 * xN, 4 * yN);
            if (!n.mb || n.mb->skip_flag || IsIntraType(n.mb->mb_type))
                return 0;
            const int value = std::abs(static_cast<int>(n.mb->mvd[list][n.y / 4][n.x / 4][component]));
            // Vertical differences of the other kind of macroblock, in the current one's lines.
            if (component == 1 && m.mbaff && n.mb->mb_field != m.field)
                return m.field ? value >> 1 : value * 2;
            return value;
        };
        const int sum = absolute(subblock_x - 1, subblock_y) + absolute(subblock_x, subblock_y - 1);
        const int ctxInc = sum < 3 ? 0 : sum <= 32 ? 1 : 2;
        // Row 0 holds bin 0 (slots 0, 2, 3 for the horizontal component), row 1 the others; the vertical one is 5
        // slots on.
        const int base = 5 * component;
        if (!Bin(motion.mv_res_contexts[0][base + (ctxInc == 0 ? 0 : ctxInc + 1)]))
            return 0;
        int prefix = 1;
        static constexpr int kBinSlots[] = {0, 0, 1, 2, 3, 3, 3, 3, 3};
        while (prefix < kMaxMvdPrefix && Bin(motion.mv_res_contexts[1][base + kBinSlots[prefix]]))
            ++prefix;
        int value = prefix;
        if (prefix >= kMaxMvdPrefix)
            value += read_eg_bypass(3);
        return Bypass() ? -value : value;
    }

    // The k-th order Exp-Golomb suffix of coeff_abs_level_minus1 and mvd (9.3.2.3). Levels of 8-bit video lie
    // within 2^15 and motion vector differences within 2^15 (Annex A), which a prefix of 15 ones covers; one of more
    // than kMaxExpGolombOnes is damage, and so no shift or sum passes the integer's width.
    int read_eg_bypass(int k)
    {
        int value = 0;
        int ones = 0;
        while (Bypass()) {
            Require(++ones <= kMaxExpGolombOnes);
            value += 1 << k;
            ++k;
        }
        while (k-- > 0)
            value += Bypass() << k;
        return value;
    }

    // coded_block_flag (9.3.3.1.1.9), kept in `coded_flag_bits`: bit 0 luma DC, 1 + raster the luma blocks, 17 + c
    // the chroma DC, 19 + 4c + block the chroma AC.
    static int FlagBit(ResidualKind kind, int component, int block)
    {
        switch (kind) {
        case kLumaDcBlock:
            return 0;
        case kLumaAcBlock:
        case kLuma4x4Block:
            return 1 + block;
        case kChromaDcBlock:
            return 17 + component;
        default:
            return 19 + 4 * component + block;
        }
    }

    int read_coded_block_flag(MbDecoder& m, ResidualKind kind, int component, int block)
    {
        // A block beside an unavailable neighbour counts as coded in an intra macroblock.
        const bool is_intra_block = IsIntraType(m.mb->mb_type);
        auto condition = [&](const NeighbourPosition& n) {
            if (!n.mb)
                return is_intra_block ? 1 : 0;
            if (n.mb->mb_type == kIPCM)
                return 1;
            int bit = FlagBit(kind, component, block);
            if (kind == kLumaAcBlock || kind == kLuma4x4Block)
                bit = 1 + 4 * (n.y / 4) + n.x / 4;
            else if (kind == kChromaAcBlock)
                bit = 19 + 4 * component + 2 * (n.y / 4) + n.x / 4;
            return static_cast<int>((n.mb->coded_flag_bits >> bit) & 1);
        };
        NeighbourPosition a;
        NeighbourPosition b;
        if (kind == kLumaDcBlock || kind == kChromaDcBlock) {
            a = {m.left_mb, m.mb_addr_a};
            b = {m.up_mb, m.mb_addr_b};
        } else if (kind == kChromaAcBlock) {
            a = m.get_neighbour_chroma(4 * (block % 2) - 1, 4 * (block / 2));
            b = m.get_neighbour_chroma(4 * (block % 2), 4 * (block / 2) - 1);
        } else {
            a = m.get_neighbour_luma(4 * (block % 4) - 1, 4 * (block / 4));
            b = m.get_neighbour_luma(4 * (block % 4), 4 * (block / 4) - 1);
        }
        const int ctxInc = condition(a) + 2 * condition(b);
        static constexpr int kRows[] = {kCbpRowIntra16x16Dc, kCbpRowIntra16x16Ac, kCbpRowLuma4x4, kCbpRowChromaDc,
                                        kCbpRowChromaAc};
        return Bin(texture.bcbp_contexts[kRows[kind]][ctxInc]);
    }

    int ResidualBlock(MbDecoder& m, ResidualKind kind, int component, int block, int first, int maxCoeff,
                      std::array<int, 16>& scanned) override
    {
        scanned.fill(0);
        if (!read_coded_block_flag(m, kind, component, block))
            return 0;
        m.mb->coded_flag_bits |= 1u << FlagBit(kind, component, block);
        static constexpr int kMapRows[] = {kMapRowIntra16x16Dc, kMapRowIntra16x16Ac, kMapRowLuma4x4, kMapRowChromaDc,
                                           kMapRowChromaAc};
        static constexpr int kLevelRows[] = {kCbpRowIntra16x16Dc, kCbpRowIntra16x16Ac, kCbpRowLuma4x4, kCbpRowChromaDc,
                                             kCbpRowChromaAc};
        // 9.3.3.1.3: field macroblocks code their significance maps with contexts of their own.
        const bool field = m.picture.structure != FRAME || m.field;
        auto& map = (field ? texture.fld_map_contexts : texture.map_contexts)[kMapRows[kind]];
        auto& last = (field ? texture.fld_last_contexts : texture.last_contexts)[kMapRows[kind]];
        // Positions are those of the whole block; the context slots follow them, chroma DC's capped at 2.
        auto slot = [&](int position) { return kind == kChromaDcBlock ? std::min(position, 2) : position; };
        int significant[16];
        int count = 0;
        const int end = first + maxCoeff;
        int position = first;
        for (; position < end - 1; ++position) {
            if (Bin(map[slot(position)])) {
                significant[count++] = position;
                if (Bin(last[slot(position)]))
                    break;
            }
        }
        if (position == end - 1)
            significant[count++] = end - 1;

        auto& one = texture.one_contexts[kLevelRows[kind]];
        auto& abs = texture.abs_contexts[kLevelRows[kind]];
        const int maxAbsSlot = kind == kChromaDcBlock ? 3 : 4;
        int equalOne = 0;
        int greaterOne = 0;
        for (int k = count - 1; k >= 0; --k) {
            int level = 1;
            if (Bin(one[greaterOne != 0 ? 0 : std::min(4, 1 + equalOne)])) {
                ContextState& context = abs[std::min(maxAbsSlot, greaterOne)];
                int prefix = 1;
                while (prefix < kMaxLevelPrefix && Bin(context))
                    ++prefix;
                level = 1 + prefix;
                if (prefix >= kMaxLevelPrefix)
                    level += read_eg_bypass(0);
                ++greaterOne;
            } else {
                ++equalOne;
            }
            scanned[significant[k]] = Bypass() ? -level : level;
        }
        return count;
    }

    void PcmSamples(MbDecoder& m) override
    {
        // The samples start at the byte boundary after the terminating bin (9.3.1.2).
        int byte = (arideco_bit_position(engine) + 7) / 8;
        Require(byte + kPcmBytes <= bits.bitstream_length);
        const std::uint8_t* data = bits.streamBuffer.data() + byte;
        std::copy_n(data, 256, m.mb_coeffs.pcm_luma[0].begin());
        std::copy_n(data + 256, 64, m.mb_coeffs.pcm_chroma[0].begin());
        std::copy_n(data + 320, 64, m.mb_coeffs.pcm_chroma[1].begin());
        byte += kPcmBytes;
        arideco_start(engine, bits.streamBuffer.data(), byte, bits.bitstream_length);
    }

    Bitstream& bits;
    DecodingEnvironment& engine; // the partition's
    MotionInfoContexts motion;
    TextureInfoContexts texture;
    ContextState bIntraSuffix[3];
};

} // namespace

void decode_slice_data_cabac(MbDecoder& m)
{
    H264DecoderObject& decoder = m.decoder;
    CabacSyntax syntax(m, m.slice.partArr[0]);
    int address = static_cast<int>(m.header.first_mb_in_slice) * (m.mbaff ? 2 : 1);
    const bool intraSlice = IsIntraSlice(m.header.slice_type);
    m.prev_qp_delta = 0;
    m.prev_mb_skipped = false;
    bool bottomSkipped = false; // read ahead of a skipped top macroblock
    for (;;) {
        Require(address >= 0);
        start_macroblock(m, address);
        bool skip = false;
        if (!intraSlice)
            skip = m.mbaff && !m.top && m.prev_mb_skipped ? bottomSkipped : syntax.read_skip_flag_cabac(m) != 0;
        if (skip && m.mbaff && m.top) {
            // 7.3.4: the pair's field flag comes with its bottom macroblock, and the skipped top one is decoded in
            // that mode; the bottom one's skip flag is read first, with the pair in the mode inferred so far.
            m.mb->skip_flag = true;
            start_macroblock(m, address + 1);
            bottomSkipped = syntax.read_skip_flag_cabac(m) != 0;
            const bool field = bottomSkipped ? m.pair_field : syntax.read_field_flag_cabac(m);
            start_macroblock(m, address);
            set_field_decoding(m, field);
        }
        if (skip) {
            parse_skip_macroblock(m);
            m.prev_qp_delta = 0;
        } else {
            if (m.mbaff && m.top)
                set_field_decoding(m, syntax.read_field_flag_cabac(m));
            parse_macroblock(m, syntax);
            m.prev_qp_delta = m.mb->qp_delta;
        }
        m.prev_mb_skipped = skip;
        // A macroblock read past the end of the data is refused before it counts as decoded, so that it is hidden
        // with the rest of the slice.
        Require(!arideco_exhausted(syntax.engine));
        reconstruct_macroblock(m);
        finish_macroblock(m);
        // In an MBAFF frame a slice ends only after a whole pair.
        if (!(m.mbaff && m.top) && decode_terminate(syntax.engine)) // end_of_slice_flag
            break;
        address = next_mb_in_slice_group(decoder.slice_groups, address);
    }
}

} // namespace vorn::h264
