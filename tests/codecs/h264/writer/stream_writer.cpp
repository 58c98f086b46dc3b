/*
 * Builds an H.264 byte stream in memory for frame-only 4:2:0 pictures. The constructor writes both
 * parameter sets, and then each slice method writes a header and its macroblocks into a fresh
 * BitWriter and appends the result as one unit. The stored sequence and picture options decide
 * which header fields are present and how wide they are, so header and parameter sets have to stay
 * in step. CAVLC slices write their syntax elements as plain bits, while CABAC slices align the
 * writer first and hand it to a CabacEncoder.
 */
#include "tests/codecs/h264/writer/stream_writer.h"

#include "tests/codecs/h264/writer/cabac_encoder.h"

#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"

#include <algorithm>

namespace vorn::test {

namespace {

using namespace h264;

// The sequence parameter set carries this width less 4 and Header writes frame_num with it, so
// slices have to give frame numbers from 0 to 15, already wrapped.
constexpr int kLog2MaxFrameNum = 4;
constexpr int kLog2MaxPocLsb = 8;
constexpr int kPcmType = 25;

void WriteReordering(BitWriter& w, const std::vector<ReorderingCommand>& commands)
{
    // Without commands the flag alone is written; the terminating 3 belongs only to a list that
    // was announced.
    w.Flag(!commands.empty());
    if (commands.empty())
        return;
    for (const ReorderingCommand& command : commands)
        w.Ue(command.remapping_of_pic_nums_idc).Ue(command.value);
    w.Ue(3);
}

void WriteWeightList(BitWriter& w, const std::array<WeightEntry, kMaxFieldRefIdx>& list, int count)
{
    // Both flags are set for each entry, so the table has to hold real weights even where default
    // ones are wanted: with a denominator of 5, a neutral weight is 32. Index 0 is luma, 1 and 2
    // are the chroma planes.
    for (int i = 0; i < count; ++i) {
        w.Flag(true).Se(list[i].weight[0]).Se(list[i].offset[0]);
        w.Flag(true).Se(list[i].weight[1]).Se(list[i].offset[1]).Se(list[i].weight[2]).Se(list[i].offset[2]);
    }
}

} // namespace

StreamWriter::StreamWriter(const SequenceOptions& sequence, const PictureOptions& picture)
    : m_sequence(sequence), m_picture(picture)
{
    BitWriter sps;
    // No chroma_format_idc follows the id, which suits profiles such as 66, 77 and 88 but not the
    // High ones.
    sps.U(8, sequence.profile).U(8, 0).U(8, 30).Ue(0).Ue(kLog2MaxFrameNum - 4).Ue(sequence.pocType);
    if (sequence.pocType == 0) {
        sps.Ue(kLog2MaxPocLsb - 4);
    } else if (sequence.pocType == 1) {
        sps.Flag(sequence.deltaAlwaysZero).Se(sequence.offsetForNonRefPic).Se(0).Ue(sequence.offsetForRefFrame.size());
        for (const int offset : sequence.offsetForRefFrame)
            sps.Se(offset);
    }
    sps.Ue(sequence.numRefFrames).Flag(sequence.gapsAllowed).Ue(sequence.widthInMbs - 1).Ue(sequence.heightInMbs - 1);
    sps.Flag(true).Flag(true).Flag(false).Flag(false); // frames only, 8x8 inference, no cropping, no VUI
    Append(sps.Unit(NALU_TYPE_SPS));

    BitWriter pps;
    // Both ids are 0, as Header assumes. The false after the entropy flag says that no
    // bottom-field order count is sent, which is why Header has none.
    pps.Ue(0).Ue(0).Flag(picture.cabac).Flag(false).Ue(picture.sliceGroups - 1);
    if (picture.sliceGroups > 1) {
        pps.Ue(picture.mapType);
        switch (picture.mapType) {
        case 0:
            // The decoder reads one run for each slice group, so runLengths needs exactly
            // sliceGroups entries, each at least 1.
            for (const int run : picture.runLengths)
                pps.Ue(run - 1);
            break;
        case 2:
            // One rectangle for each group but the last, which takes the units left over.
            for (const auto& [topLeft, bottomRight] : picture.rectangles)
                pps.Ue(topLeft).Ue(bottomRight);
            break;
        case 3:
        case 4:
        case 5:
            pps.Flag(picture.changeDirection).Ue(picture.changeRate - 1);
            break;
        case 6: {
            pps.Ue(picture.groupOfUnit.size() - 1);
            // The width is the rounded-up logarithm of the group count: 2 groups take 1 bit, 3 or
            // 4 take 2, and 5 to 8 take 3.
            const int bits = picture.sliceGroups > 4 ? 3 : picture.sliceGroups > 2 ? 2 : 1;
            for (const int group : picture.groupOfUnit)
                pps.U(bits, group);
            break;
        }
        default:
            break;
        }
    }
    pps.Ue(picture.numRefIdxActive[0] - 1).Ue(picture.numRefIdxActive[1] - 1).Flag(picture.weightedPred);
    // The zero initial QP offset together with Header's zero slice_qp_delta gives QP 26, the value
    // from which the CABAC contexts are initialised. The first true flag is what allows Header to
    // switch deblocking off.
    pps.U(2, picture.weightedBipredIdc).Se(0).Se(0).Se(0).Flag(true).Flag(false).Flag(false);
    Append(pps.Unit(NALU_TYPE_PPS));
}

void StreamWriter::Append(const Bytes& unit)
{
    m_stream.insert(m_stream.end(), {0, 0, 0, 1});
    m_stream.insert(m_stream.end(), unit.begin(), unit.end());
}

// The fields follow the order of the slice header syntax; one too many or too few shifts all that
// come after it. The macroblock list must not be empty, as its front gives first_mb_in_slice.
void StreamWriter::Header(BitWriter& w, const SliceOptions& slice, int cabacInitIdc) const
{
    const int type = slice.sliceType;
    w.Ue(slice.macroblocks.front()).Ue(type).Ue(0).U(kLog2MaxFrameNum, slice.frameNum);
    // The decoder expects idr_pic_id by the unit's type, so this flag has to agree with the type
    // passed to Unit. SkipSlice always writes a non-IDR unit and therefore needs idr false.
    if (slice.idr)
        w.Ue(slice.idrPicId);
    if (m_sequence.pocType == 0)
        w.U(kLog2MaxPocLsb, slice.pocLsb);
    if (m_sequence.pocType == 1 && !m_sequence.deltaAlwaysZero)
        w.Se(slice.deltaPocCnt0);
    if (type == B_SLICE)
        w.Flag(true); // direct_spatial_mv_pred_flag: no direct macroblock is written
    const int lists = type == B_SLICE ? 2 : type == P_SLICE ? 1 : 0;
    if (lists > 0) {
        w.Flag(slice.overrideRefs);
        if (slice.overrideRefs)
            for (int list = 0; list < lists; ++list)
                w.Ue(slice.numRefIdxActive[list] - 1);
        for (int list = 0; list < lists; ++list)
            WriteReordering(w, slice.reordering[list]);
    }
    // Only explicit weighting sends a table; weightedBipredIdc 2 derives its weights in the
    // decoder.
    const bool weights =
        (m_picture.weightedPred && type == P_SLICE) || (m_picture.weightedBipredIdc == 1 && type == B_SLICE);
    if (weights) {
        w.Ue(slice.weights.luma_log2_weight_denom).Ue(slice.weights.chroma_log2_weight_denom);
        // The decoder reads as many entries as the list has active references, hence the same
        // choice between override and picture default as in CopySlice.
        for (int list = 0; list < lists; ++list)
            WriteWeightList(w, slice.weights.weights[list],
                            slice.overrideRefs ? slice.numRefIdxActive[list] : m_picture.numRefIdxActive[list]);
    }
    if (slice.nalRefIdc != 0) {
        if (slice.idr) {
            w.Flag(false).Flag(slice.longTermReference);
        } else {
            w.Flag(!slice.mmco.empty());
            for (const MemoryManagementOperation& op : slice.mmco) {
                const std::uint32_t mmco = op.memory_management_control_operation;
                w.Ue(mmco);
                // Operation 3 takes two operands in this order, and operation 5 takes none. The 0
                // after the loop ends the list.
                if (mmco == 1 || mmco == 3)
                    w.Ue(op.difference_of_pic_nums_minus1);
                if (mmco == 2)
                    w.Ue(op.long_term_pic_num);
                if (mmco == 3 || mmco == 6)
                    w.Ue(op.long_term_frame_idx);
                if (mmco == 4)
                    w.Ue(op.max_long_term_frame_idx_plus1);
            }
            if (!slice.mmco.empty())
                w.Ue(0);
        }
    }
    if (m_picture.cabac && type != I_SLICE)
        w.Ue(cabacInitIdc);
    w.Se(0); // slice_qp_delta
    // With the value 1 no filter offsets follow.
    w.Ue(1); // disable_deblocking_filter_idc: the copies stay exact
    if (m_picture.sliceGroups > 1 && m_picture.mapType >= 3 && m_picture.mapType <= 5) {
        const int units = m_sequence.widthInMbs * m_sequence.heightInMbs;
        const int rate = m_picture.changeRate;
        // The bit width of the rounded-up quotient n equals the rounded-up logarithm of n + 1. For
        // 12 units at rate 5, n is 3 and the field takes 2 bits.
        w.U(static_cast<int>(std::bit_width(static_cast<unsigned>((units + rate - 1) / rate))),
            slice.sliceGroupChangeCycle);
    }
}

void StreamWriter::PcmSamples(BitWriter& w, int address, const Bytes& frame) const
{
    const int width = 16 * m_sequence.widthInMbs;
    const int height = 16 * m_sequence.heightInMbs;
    // In a picture 4 macroblocks wide, address 6 lies at column 2 of row 1, so its samples start
    // at x 32, y 16.
    const int x = 16 * (address % m_sequence.widthInMbs);
    const int y = 16 * (address / m_sequence.widthInMbs);
    while (!w.Aligned())
        w.Flag(false);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            w.U(8, frame[(y + row) * width + x + column]);
    for (int plane = 0; plane < 2; ++plane) {
        // The factor 4 + plane places the chroma planes behind luma: for 64x48 the first starts at
        // 3072 and the second at 3840.
        const std::size_t base = static_cast<std::size_t>(width) * height * (4 + plane) / 4;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                w.U(8, frame[base + (y / 2 + row) * (width / 2) + x / 2 + column]);
    }
}

void StreamWriter::PcmSlice(const SliceOptions& slice, const Bytes& frame)
{
    BitWriter w;
    Header(w, slice);
    if (!m_picture.cabac) {
        for (const int address : slice.macroblocks) {
            w.Ue(kPcmType);
            PcmSamples(w, address, frame);
        }
        Append(w.Unit(slice.idr ? NALU_TYPE_IDR : NALU_TYPE_SLICE, slice.nalRefIdc));
        return;
    }
    while (!w.Aligned())
        w.Flag(true); // cabac_alignment_one_bit
    // mb_type bin 0 (ctxIdx 3 to 5 by the neighbours that are not I_NxN, here all of them), then I_PCM's terminating
    // bin, the samples, and end_of_slice_flag.
    constexpr int kSliceQp = 26;
    // Set up once for the slice: the contexts adapt from macroblock to macroblock and survive the
    // encoder's restart after the samples.
    ContextState contexts[3];
    for (int i = 0; i < 3; ++i) {
        const CabacInitPair pair = kCabacInitTable[3 + i][0];
        init_context_state(contexts[i], pair.m, pair.n, kSliceQp);
    }
    CabacEncoder encoder(w);
    for (std::size_t i = 0; i < slice.macroblocks.size(); ++i) {
        const int address = slice.macroblocks[i];
        // A neighbour counts only if this slice has already written it. For the left one a look at
        // the previous entry is enough as long as the addresses ascend; the one above may lie
        // further back and is searched for.
        const bool left = address % m_sequence.widthInMbs > 0 && i > 0 && slice.macroblocks[i - 1] == address - 1;
        const bool above =
            address >= m_sequence.widthInMbs &&
            std::find(slice.macroblocks.begin(), slice.macroblocks.begin() + static_cast<long>(i),
                      address - m_sequence.widthInMbs) != slice.macroblocks.begin() + static_cast<long>(i);
        encoder.Decision(contexts[left + above], 1);
        // The terminating bin closes the arithmetic codeword so that raw bytes can follow, and the
        // engine has to start anew after them.
        encoder.Terminate(1);
        PcmSamples(w, address, frame);
        encoder.Restart();
        const bool last = i + 1 == slice.macroblocks.size();
        encoder.Terminate(last ? 1 : 0, false);
    }
    Append(w.Unit(slice.idr ? NALU_TYPE_IDR : NALU_TYPE_SLICE, slice.nalRefIdc));
}

// Writes CAVLC syntax only, so the picture options need cabac false. There must be a
// CopyMacroblock for each address, and in a P slice its dir has to be 0.
void StreamWriter::CopySlice(const SliceOptions& slice)
{
    BitWriter w;
    Header(w, slice);
    const bool bSlice = slice.sliceType == B_SLICE;
    const int lists = bSlice ? 2 : 1;
    for (std::size_t i = 0; i < slice.macroblocks.size(); ++i) {
        const CopyMacroblock& mb = slice.copies[i];
        w.Ue(0); // mb_skip_run
        // In a B slice types 1, 2 and 3 are list 0, list 1 and both, so dir 2 gives 3. In a P
        // slice type 0 is the list 0 prediction.
        w.Ue(bSlice ? 1 + mb.dir : 0);
        for (int list = 0; list < lists; ++list) {
            const int active = slice.overrideRefs ? slice.numRefIdxActive[list] : m_picture.numRefIdxActive[list];
            // The index is coded by the range it can take: nothing for a single reference, one
            // inverted bit for two (index 0 is written as 1), and an Exp-Golomb code for more.
            if ((mb.dir == list || mb.dir == 2) && active > 1) {
                if (active == 2)
                    w.Flag(mb.refIdx[list] == 0);
                else
                    w.Ue(mb.refIdx[list]);
            }
        }
        // The vectors come after the indices of both lists, hence a second loop. A zero difference
        // leaves the predicted vector, which stays zero because all macroblocks of the slice have
        // zero vectors.
        for (int list = 0; list < lists; ++list)
            if (mb.dir == list || mb.dir == 2)
                w.Se(0).Se(0);
        // Code number 0 means pattern 0 for inter macroblocks only. With no residual announced, no
        // QP delta follows either.
        w.Ue(0); // coded_block_pattern 0
    }
    Append(w.Unit(slice.idr ? NALU_TYPE_IDR : NALU_TYPE_SLICE, slice.nalRefIdc));
}

void StreamWriter::SkipSlice(const SliceOptions& slice, int cabacInitIdc)
{
    BitWriter w;
    Header(w, slice, cabacInitIdc);
    while (!w.Aligned())
        w.Flag(true);
    // mb_skip_flag of P slices: ctxIdx 11 to 13 by the neighbours that are not skipped, none here.
    constexpr int kSliceQp = 26;
    ContextState skip;
    const CabacInitPair pair = kCabacInitTable[11][1 + cabacInitIdc];
    init_context_state(skip, pair.m, pair.n, kSliceQp);
    CabacEncoder encoder(w);
    for (std::size_t i = 0; i < slice.macroblocks.size(); ++i) {
        encoder.Decision(skip, 1);
        encoder.Terminate(i + 1 == slice.macroblocks.size() ? 1 : 0, false);
    }
    Append(w.Unit(NALU_TYPE_SLICE, slice.nalRefIdc));
}

} // namespace vorn::test
