#include "codecs/h264/entropy/cavlc.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/support/error.h"

namespace vorn::h264 {

namespace {

constexpr int kMaxVectorDifference = 32768;
constexpr int kMaxCbpCode = 47;
// The inter types of the slice type, then the 26 intra ones.
constexpr int kMaxITypeCode = 25;
constexpr int kMaxPTypeCode = 30;
constexpr int kMaxBTypeCode = 48;

// The neighbours' coefficient counts give nC (9.2.1).
int predict_total_coeff_luma(MbDecoder& m, int bx, int by)
{
    const NeighbourPosition a = m.get_neighbour_luma(4 * bx - 1, 4 * by);
    const NeighbourPosition b = m.get_neighbour_luma(4 * bx, 4 * by - 1);
    auto total = [](const NeighbourPosition& n) {
        return static_cast<int>(n.mb->total_coeff[4 * (n.y / 4) + n.x / 4]);
    };
    return predict_nc(a.mb, a.mb ? total(a) : 0, b.mb, b.mb ? total(b) : 0);
}

int predict_total_coeff_chroma(MbDecoder& m, int component, int bx, int by)
{
    const NeighbourPosition a = m.get_neighbour_chroma(4 * bx - 1, 4 * by);
    const NeighbourPosition b = m.get_neighbour_chroma(4 * bx, 4 * by - 1);
    auto total = [&](const NeighbourPosition& n) {
        return static_cast<int>(n.mb->total_coeff[16 + 4 * component + 2 * (n.y / 4) + n.x / 4]);
    };
    return predict_nc(a.mb, a.mb ? total(a) : 0, b.mb, b.mb ? total(b) : 0);
}

struct CavlcSyntax final : MacroblockSyntax {
    explicit CavlcSyntax(Bitstream& stream) : bits(stream) {}

    int MbType(MbDecoder& m) override
    {
        const int type = m.header.slice_type;
        return ue_v(bits, type == B_SLICE ? kMaxBTypeCode : IsIntraSlice(type) ? kMaxITypeCode : kMaxPTypeCode);
    }
    int SubMbType(MbDecoder&) override { return ue_v(bits, 12); }
    int IntraMode(MbDecoder&) override { return read_intra_pred_mode_cavlc(bits); }
    int ChromaMode(MbDecoder&) override { return ue_v(bits, 3); }
    int Cbp(MbDecoder& m) override
    {
        const std::uint32_t code = ue_v(bits, kMaxCbpCode);
        return IsIntraType(m.mb->mb_type) ? map_cbp_intra(code) : map_cbp_inter(code);
    }
    int QpDelta(MbDecoder&) override { return se_v(bits, -26, 25); }
    int RefIdx(MbDecoder&, int, int, int, int maxIndex) override
    {
        if (maxIndex == 1)
            return u_1(bits) ? 0 : 1; // te(v) with a range of 1 is one inverted bit
        return ue_v(bits, maxIndex);
    }
    int Mvd(MbDecoder&, int, int, int, int) override { return se_v(bits, -kMaxVectorDifference, kMaxVectorDifference); }

    int ResidualBlock(MbDecoder& m, ResidualKind kind, int component, int block, int first, int maxCoeff,
                      std::array<int, 16>& scanned) override
    {
        int nC = kChromaDcNc;
        if (kind == kChromaAcBlock)
            nC = predict_total_coeff_chroma(m, component, block % 2, block / 2);
        else if (kind != kChromaDcBlock)
            nC = predict_total_coeff_luma(m, block % 4, block / 4);
        int levels[16];
        int runs[16];
        const int total = readCoeff4x4_CAVLC(bits, nC, maxCoeff, levels, runs);
        scanned.fill(0);
        int position = first - 1;
        for (int k = 0; k < total; ++k) {
            position += runs[k] + 1;
            Require(position < first + maxCoeff);
            scanned[position] = levels[k];
        }
        return total;
    }

    void PcmSamples(MbDecoder& m) override
    {
        bits.AlignToByte();
        for (std::uint8_t& sample : m.mb_coeffs.pcm_luma[0])
            sample = static_cast<std::uint8_t>(u_v(8, bits));
        for (auto& plane : m.mb_coeffs.pcm_chroma)
            for (std::uint8_t& sample : plane)
                sample = static_cast<std::uint8_t>(u_v(8, bits));
        Require(!bits.Overrun());
    }

    Bitstream& bits;
};

} // namespace

void decode_slice_data_cavlc(MbDecoder& m)
{
    H264DecoderObject& decoder = m.decoder;
    Bitstream& bits = *m.slice.partArr[0].bitstream;
    CavlcSyntax syntax(bits);
    int address = static_cast<int>(m.header.first_mb_in_slice) * (m.mbaff ? 2 : 1);
    const bool intraSlice = IsIntraSlice(m.header.slice_type);
    // 7.3.4: runs of skipped macroblocks, each followed by a coded one unless the slice ends.
    for (bool moreData = true; moreData;) {
        Require(address >= 0);
        if (!intraSlice) {
            const int skip_run = ue_v(bits, decoder.geometry.PicSizeInMbs - address);
            // A run read past the end of the data is no run: nothing of it is decoded.
            Require(!bits.Overrun());
            m.prev_mb_skipped = skip_run > 0;
            for (int i = 0; i < skip_run; ++i) {
                Require(address >= 0);
                start_macroblock(m, address);
                // A run that ends at a top macroblock leaves the bottom one coded: its mb_field_decoding_flag, the
                // next bit, is the pair's.
                if (m.mbaff && m.top && i == skip_run - 1 && more_rbsp_data(bits))
                    set_field_decoding(m, show_bits(1, bits) != 0);
                parse_skip_macroblock(m);
                reconstruct_macroblock(m);
                finish_macroblock(m);
                address = next_mb_in_slice_group(decoder.slice_groups, address);
            }
            if (skip_run > 0) {
                if (!more_rbsp_data(bits))
                    break;
                Require(address >= 0);
            }
        }
        start_macroblock(m, address);
        if (m.mbaff && (m.top || m.prev_mb_skipped))
            set_field_decoding(m, u_1(bits));
        parse_macroblock(m, syntax);
        // A macroblock read past the end of the data is refused before it counts as decoded, so that it is hidden
        // with the rest of the slice.
        Require(!bits.Overrun());
        reconstruct_macroblock(m);
        finish_macroblock(m);
        m.prev_mb_skipped = false;
        moreData = more_rbsp_data(bits);
        address = next_mb_in_slice_group(decoder.slice_groups, address);
    }
}

} // namespace vorn::h264
