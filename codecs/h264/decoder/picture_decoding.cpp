#include "codecs/h264/decoder/picture_decoding.h"

#include "codecs/h264/decoder.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/support/error.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

constexpr int kMaxLog2 = 12; // log2_max_frame_num_minus4 and log2_max_pic_order_cnt_lsb_minus4
constexpr std::uint8_t kConcealedSample = 128;
constexpr int kAllComponents = -1;

std::uint32_t CodingType(int sliceType)
{
    switch (sliceType) {
    case B_SLICE:
        return kCodingTypeB;
    case P_SLICE:
    case SP_SLICE:
        return kCodingTypeP;
    default:
        return kCodingTypeI;
    }
}

// What the picture decoder serves: 8-bit 4:2:0 frames of at most the largest level's size.
void CheckSequence(const SPS& sps)
{
    Require(sps.Valid);
    // Profiles below High code no depth: theirs is 8.
    Require(sps.chroma_format_idc == 1 && sps.bit_depth_luma <= 8 && sps.bit_depth_chroma <= 8);
    Require(sps.log2_max_frame_num_minus4 <= kMaxLog2 && sps.log2_max_pic_order_cnt_lsb_minus4 <= kMaxLog2);
    if (sps.pic_order_cnt_type > 2) {
        error(-1, " wrong poc type/mode ");
        Refuse();
    }
    Require(sps.num_ref_frames <= kMaxDpbFrames);
    const std::uint64_t width = sps.pic_width_in_mbs_minus1 + 1;
    const std::uint64_t height = (sps.pic_height_in_map_units_minus1 + 1) * (sps.frame_mbs_only_flag ? 1 : 2);
    // No level allows a frame side longer than Sqrt(8 * MaxFS) macroblocks (A.3.1, item f): a damaged set may
    // otherwise describe a sliver of the largest frame size, 80 samples wide and 33,000 high.
    Require(width * height <= kMaxFrameMbs && width <= kMaxFrameSideMbs && height <= kMaxFrameSideMbs);
    const CropWindow crop = GetCropWindow(sps);
    Require(crop.width > 0 && crop.height > 0);
}

enum class SliceOwner {
    NewPicture,
    PictureUnderWay,
    StoredPicture,
    DamagedSlice
};

// Whether a slice agrees with the picture's first one in what every slice of a picture shares (7.4.3, 7.4.1.2.4):
// its parameter set, frame_num, structure, reference and IDR kind and the fields of its order count.
bool SamePicture(const SliceHeader& h, const SliceHeader& p, const SPS& sps)
{
    if (h.frame_num != p.frame_num || h.pic_parameter_set_id != p.pic_parameter_set_id ||
        h.field_pic_flag != p.field_pic_flag || h.bottom_field_flag != p.bottom_field_flag ||
        ((h.nal_ref_idc == 0) != (p.nal_ref_idc == 0)) || h.idr_flag != p.idr_flag ||
        (h.idr_flag && h.idr_pic_id != p.idr_pic_id))
        return false;
    if (sps.pic_order_cnt_type == 0)
        return h.pic_order_cnt_lsb == p.pic_order_cnt_lsb &&
               h.delta_pic_order_cnt_bottom == p.delta_pic_order_cnt_bottom;
    return sps.pic_order_cnt_type != 1 || h.delta_pic_order_cnt == p.delta_pic_order_cnt;
}

// Whether the slice belongs to the picture under way, to the one just stored, or starts another; or is damaged.
SliceOwner slice_owner(const H264DecoderObject& decoder, const SliceHeader& h, const SPS& sps)
{
    const PictureUnderWay& current = decoder.current;
    if (current.slice_starts.empty() || !decoder.active_sps)
        return SliceOwner::NewPicture;
    // Parameter sets cannot change within a picture: new ones start another.
    const bool same = *decoder.active_sps == sps && SamePicture(h, current.header, sps);
    // Pictures alike in every header field still cannot both have a slice begin at one macroblock. Which macroblocks
    // a slice decoded does not tell them apart: a damaged slice may have taken those of the next.
    const bool begunThere = std::ranges::find(current.slice_starts, h.first_mb_in_slice) != current.slice_starts.end();
    // A picture ends when it is complete, or at a slice that begins at its first macroblock or where one of its slices
    // began; its slices may come in any order. One that begins elsewhere in an unfinished picture and disagrees with
    // it has a damaged header: it starts no picture, and its frame_num leaves no gap.
    if (current.current_picture && h.first_mb_in_slice != 0 && !begunThere)
        return same ? SliceOwner::PictureUnderWay : SliceOwner::DamagedSlice;
    if (!same || begunThere)
        return SliceOwner::NewPicture;
    return current.current_picture ? SliceOwner::PictureUnderWay : SliceOwner::StoredPicture;
}

void UseParameterSet(H264DecoderObject& decoder, const PPS& pps, const SPS& sps)
{
    if (!decoder.active_sps || !(*decoder.active_sps == sps)) {
        decoder.active_sps = sps;
        init_dpb(decoder.dpb, sps);
        ImageGeometry& g = decoder.geometry;
        g.PicWidthInMbs = static_cast<int>(sps.pic_width_in_mbs_minus1) + 1;
        g.FrameHeightInMbs =
            static_cast<int>(sps.pic_height_in_map_units_minus1 + 1) * (sps.frame_mbs_only_flag ? 1 : 2);
        g.PicSizeInMbs = g.PicWidthInMbs * g.FrameHeightInMbs;
        g.MaxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
        g.width = 16 * g.PicWidthInMbs;
        g.height = 16 * g.FrameHeightInMbs;
        // A new size makes every per-picture array anew.
        decoder.mb_data.assign(g.PicSizeInMbs, Macroblock{});
        ercInit(&decoder, g.width, g.height, 1);
        decoder.poc_state = PocState{};
        decoder.prev_ref_frame_num = 0;
        decoder.last_reference.reset();
    }
    decoder.active_pps = pps;
}

MarkingContext Marking(const H264DecoderObject& decoder, const SliceHeader& header)
{
    return {&header, decoder.geometry.MaxFrameNum, decoder.active_sps->frame_mbs_only_flag};
}

// 8.2.5.2: the frame_num values that the sequence skips become frames that exist for reference only.
void handle_frame_num_gap(H264DecoderObject& decoder, const SliceHeader& header)
{
    const int maxFrameNum = decoder.geometry.MaxFrameNum;
    const int expected = (decoder.prev_ref_frame_num + 1) % maxFrameNum;
    const int frameNum = static_cast<int>(header.frame_num);
    if (header.idr_flag || frameNum == decoder.prev_ref_frame_num || frameNum == expected)
        return;
    TraceFormat("\n\n h264_error An unintentional loss of pictures occurs %d %d", frameNum, decoder.prev_ref_frame_num);
    // Where the sequence does not allow gaps, pictures were lost: the same frames keep the reference lists in step,
    // and their samples, those of the latest reference, conceal what refers to them.
    // The inferred pictures are frames: a field gives them no samples of the right size.
    const StorablePicture* like = decoder.last_reference.get();
    if (like && like->structure != FRAME)
        like = nullptr;
    fill_frame_num_gap(decoder.dpb, expected, frameNum, Marking(decoder, header), like, decoder.next_picture_id);
    decoder.prev_ref_frame_num = (frameNum + maxFrameNum - 1) % maxFrameNum;
    // The inferred frames are reference frames of the previous frame numbers.
    decoder.poc_state.PreviousFrameNum = decoder.prev_ref_frame_num;
}

void init_picture(H264DecoderObject& decoder, const SliceHeader& header)
{
    const SPS& sps = *decoder.active_sps;
    handle_frame_num_gap(decoder, header);
    PictureUnderWay& current = decoder.current;
    current.header = header;
    current.marking_header = header;
    current.order = decode_poc(sps, header, decoder.poc_state);
    current.num_dec_mb = 0;
    current.slice_starts.clear();

    const bool skip = (decoder.frameInfo.frameFlags & kFrameSkipped) != 0;
    ImageGeometry& g = decoder.geometry;
    const int fields = header.field_pic_flag ? 2 : 1;
    g.PicSizeInMbs = g.PicWidthInMbs * g.FrameHeightInMbs / fields;
    current.deblocking.finished.assign(static_cast<std::size_t>(g.PicSizeInMbs / g.PicWidthInMbs), 0);
    current.deblocking.filtered_rows = 0;
    PicturePtr picture = decoder.pool.Acquire(header.structure, g.width, g.height / fields, !skip);
    picture->id = decoder.next_picture_id++;
    picture->frameInfo = decoder.frameInfo;
    picture->poc = current.order.ThisPOC;
    picture->top_poc = current.order.toppoc;
    picture->bottom_poc = current.order.bottompoc;
    picture->frame_poc = current.order.framepoc;
    picture->frame_num = picture->pic_num = static_cast<int>(header.frame_num);
    picture->idr_flag = header.idr_flag;
    picture->crop = GetCropWindow(sps);
    picture->mb_aff_frame_flag = header.MbaffFrameFlag;
    current.current_picture = std::move(picture);
    // A macroblock's record is made afresh when it is decoded or concealed; until then only these two are read.
    for (Macroblock& mb : decoder.mb_data) {
        mb.slice_nr = Macroblock{}.slice_nr;
        mb.ei_flag = Macroblock{}.ei_flag;
    }
    decoder.currentSlice.num_dec_slices = 0;
    // No slice can be smaller than a macroblock: one segment for each is enough.
    ercReset(decoder.concealment.errorVar.get(), g.PicSizeInMbs, g.PicSizeInMbs, g.width);
    decoder.concealment.erc_mvperMB = 0;
}

// What no slice delivered is copied from the latest reference frame, or without one becomes mid-grey; it counts as
// intra, without motion, and is not filtered itself.
void conceal_remaining_mbs(H264DecoderObject& decoder, StorablePicture& picture)
{
    const int width = decoder.geometry.PicWidthInMbs;
    const StorablePicture* source = decoder.last_reference.get();
    if (source && (source->size_x != picture.size_x || source->size_y != picture.size_y || !source->HasSamples()))
        source = nullptr;
    const auto decoded = [&](int address) {
        const Macroblock& mb = decoder.mb_data[address];
        return mb.slice_nr >= 0 && !mb.ei_flag;
    };
    for (int address = 0; address < decoder.geometry.PicSizeInMbs; ++address) {
        if (decoded(address))
            continue;
        ercMarkMbConcealed(address, kAllComponents, decoder.geometry.width, decoder.concealment.errorVar.get());
        // MBAFF frames number their macroblocks by pairs. The two macroblocks of a pair are both frame or both field
        // macroblocks (7.4.4): a missing one whose partner arrived takes the partner's kind, and with it the lines
        // that the partner left to it; a pair missing whole is hidden as frame macroblocks.
        const bool mbaff = picture.mb_aff_frame_flag;
        const int pair = address / 2;
        const int bottom = address % 2;
        const bool field = mbaff && decoded(address ^ 1) && picture.mb_field[address ^ 1];
        const int x = mbaff ? pair % width : address % width;
        const int y = mbaff ? 2 * (pair / width) + bottom : address / width;
        for (int plane = 0; plane < 3; ++plane) {
            const int size = plane == 0 ? 16 : 8;
            for (int row = 0; row < size; ++row) {
                const int line = field ? 2 * size * (pair / width) + bottom + 2 * row : y * size + row;
                std::uint8_t* target = picture.planes[plane].Row(line) + x * size;
                if (source)
                    std::copy_n(source->planes[plane].Row(line) + x * size, size, target);
                else
                    std::fill_n(target, size, kConcealedSample);
            }
        }
        // An MBAFF frame keeps its motion by macroblock, field or frame alike.
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx)
                picture.Motion(4 * x + bx, 4 * y + by) = BlockMotion{};
        if (mbaff)
            picture.mb_field[address] = field;
        Macroblock& mb = decoder.mb_data[address];
        mb = Macroblock{};
        mb.mb_type = kIntra16x16;
        mb.mb_field = field;
        mb.filter_idc = 1;
    }
}

// Slices do not overlap (7.4.3): a slice ends where the next one of its slice group begins. A damaged slice may have
// parsed on past that point, over macroblocks of the slice now begun; they are that slice's, which decodes them
// afresh. Rows already filtered from there on are filtered again once they are whole. A slice covers a run of its
// group's macroblocks and stops at one decoded before, so what it took from this slice is a run from its start.
void give_back_overrun(H264DecoderObject& decoder)
{
    const Slice& slice = decoder.currentSlice;
    PictureUnderWay& current = decoder.current;
    const int scale = slice.header.MbaffFrameFlag ? 2 : 1;
    const int first = static_cast<int>(slice.header.first_mb_in_slice) * scale;
    for (int address = first; address >= 0; address = next_mb_in_slice_group(decoder.slice_groups, address)) {
        Macroblock& mb = decoder.mb_data[address];
        if (mb.slice_nr < 0 || mb.slice_nr >= slice.num_dec_slices ||
            static_cast<int>(current.slice_starts[mb.slice_nr]) * scale >= first)
            return;
        if (!mb.ei_flag) {
            --current.num_dec_mb;
            deblock_take_back(decoder, *current.current_picture, address);
        }
        mb.slice_nr = Macroblock{}.slice_nr;
        mb.ei_flag = Macroblock{}.ei_flag;
    }
}

// Decodes the slice's macroblocks, and records it as a segment that arrived whole or broken.
int decode_one_slice(H264DecoderObject& decoder)
{
    Slice& slice = decoder.currentSlice;
    ErcVariables* errorVar = decoder.concealment.errorVar.get();
    const int width = decoder.geometry.width;
    slice.current_mb_nr = static_cast<int>(slice.header.first_mb_in_slice) * (slice.header.MbaffFrameFlag ? 2 : 1);
    ercSegmentStart(slice.current_mb_nr, slice.num_dec_slices, errorVar);
    const int result = Guarded([&] { return decode_slice_data(decoder); });
    ercSegmentStop(slice.current_mb_nr, slice.num_dec_slices, errorVar);
    if (result != kOk) {
        TraceFormat("\n !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! __except decode_one_slice ");
        ercMarkSegmentLost(width, errorVar);
        Refuse(result);
    }
    ercMarkSegmentOk(width, errorVar);
    return kOk;
}

} // namespace

int finish_picture(H264DecoderObject& decoder)
{
    PictureUnderWay& current = decoder.current;
    if (!current.current_picture)
        return kOk;
    if (current.num_dec_mb < decoder.geometry.PicSizeInMbs)
        TraceFormat("\n error: slice loss happend..");
    const PicturePtr picture = std::move(current.current_picture);
    current.current_picture.reset();
    if (picture->HasSamples()) {
        conceal_remaining_mbs(decoder, *picture);
        deblock_rest(decoder, *picture);
        pad_picture_borders(*picture);
    }
    const SliceHeader& header = current.marking_header;
    StoreResult stored{kRefused};
    if (Guarded([&] {
            stored = store_picture_in_dpb(decoder.dpb, picture, Marking(decoder, header));
            return kOk;
        }) != kOk)
        TraceFormat("\n !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! __except store_picture_in_dpb ");
    const bool mmco5 = stored.mmco5;
    PictureOrder order = current.order;
    if (mmco5) {
        order.toppoc = picture->top_poc;
        order.bottompoc = picture->bottom_poc;
        order.framepoc = order.ThisPOC = picture->poc;
    }
    save_poc_state(*decoder.active_sps, header, order, mmco5, decoder.poc_state);
    if (header.nal_ref_idc != 0 && picture->HasSamples() && stored.result == kOk)
        decoder.last_reference = picture;
    if (header.nal_ref_idc != 0)
        decoder.prev_ref_frame_num = mmco5 ? 0 : static_cast<int>(header.frame_num);
    ++decoder.picture_count;
    return stored.result;
}

// A field picture counts the macroblocks of half a frame; the frame's heights give them all again.
void restore_frame_height(H264DecoderObject& decoder)
{
    ImageGeometry& g = decoder.geometry;
    g.PicSizeInMbs = g.PicWidthInMbs * g.FrameHeightInMbs;
    decoder.picture_count /= 2;
}

int start_slice(H264DecoderObject* pDec, const NALU& nalu, std::uint32_t* codingType, int* startsPicture)
{
    return Guarded([&] {
        H264DecoderObject& decoder = *pDec;
        Slice& slice = decoder.currentSlice;
        slice.drop = true;
        Require(nalu.nal_unit_type == NALU_TYPE_SLICE || nalu.nal_unit_type == NALU_TYPE_IDR);
        Require(slice.partArr != nullptr); // made by V264_StartDecoder
        DataPartition& partition = slice.partArr[0];
        Bitstream& bits = *partition.bitstream;
        bits.Load(nalu);
        SliceHeader header;
        header.nal_unit_type = nalu.nal_unit_type;
        header.nal_ref_idc = nalu.nal_reference_idc;
        header.idr_flag = nalu.nal_unit_type == NALU_TYPE_IDR;
        read_first_part_of_slice_header(bits, header);
        const PPS& pps = decoder.pps_table[header.pic_parameter_set_id];
        Require(pps.Valid);
        const SPS& sps = decoder.sps_table[pps.seq_parameter_set_id];
        CheckSequence(sps);
        read_rest_of_slice_header(bits, sps, pps, header);
        check_poc_lsb(sps, header, decoder.poc_state);
        if (header.slice_type == B_SLICE && sps.profile_idc == H264PROFILE_BASELINE) {
            error(900, " pDec->img.type==B_SLICE && pDec->active_sps->profile_idc == H264PROFILE_BASELINE ");
            Refuse();
        }
        // SI slices are not decoded.
        if (header.slice_type == SI_SLICE) {
            TraceFormat("\n h264 error: we don't support SI ");
            Refuse();
        }
        // A field holds every other line of the frame: half its macroblock rows.
        const int picSizeInMbs =
            static_cast<int>((sps.pic_width_in_mbs_minus1 + 1) * (sps.pic_height_in_map_units_minus1 + 1) *
                             (sps.frame_mbs_only_flag || header.field_pic_flag ? 1 : 2));
        Require(static_cast<int>(header.first_mb_in_slice) * (header.MbaffFrameFlag ? 2 : 1) < picSizeInMbs);

        if (codingType)
            *codingType = CodingType(header.slice_type);
        if (startsPicture)
            *startsPicture = header.first_mb_in_slice == 0;
        decoder.frameInfo.codingType = CodingType(header.slice_type);
        // A redundant slice repeats what the primary one gave.
        if (header.redundant_pic_cnt > 0)
            return kOk;

        switch (slice_owner(decoder, header, sps)) {
        case SliceOwner::NewPicture:
            finish_picture(decoder);
            UseParameterSet(decoder, pps, sps);
            init_picture(decoder, header);
            break;
        case SliceOwner::PictureUnderWay:
            decoder.active_pps = pps;
            break;
        case SliceOwner::StoredPicture:
            // Its picture was finished before it came: by a damaged slice that ran over its macroblocks, or because
            // the picture is skipped. It must not start one more.
            TraceFormat("\n h264 error: a slice of a picture already stored is dropped");
            return kOk;
        case SliceOwner::DamagedSlice:
            // Its macroblocks stay undecoded, and are hidden when the picture is finished.
            TraceFormat("\n h264 error: a slice whose header disagrees with its picture is dropped");
            return kRefused;
        }
        // A picture's type is that of its last slice.
        decoder.current.current_picture->slice_type = header.slice_type;
        decoder.current.slice_starts.push_back(header.first_mb_in_slice);
        slice.num_dec_slices = static_cast<int>(decoder.current.slice_starts.size()) - 1;
        // The parameter set of this slice chooses how its data are read.
        partition.read_slice_data = pps.entropy_coding_mode_flag ? decode_slice_data_cabac : decode_slice_data_cavlc;
        if (header.nal_ref_idc != 0)
            decoder.current.marking_header = header;
        slice.header = std::move(header);
        slice.drop = false;
        return kOk;
    });
}

int V264_ProcessNaluSlice(H264DecoderObject* pDec)
{
    H264DecoderObject& decoder = *pDec;
    Slice& slice = decoder.currentSlice;
    if (slice.drop || !decoder.current.current_picture)
        return kOk;
    slice.drop = true;
    const int result = Guarded([&] {
        const SliceHeader& header = slice.header;
        fmo_init(decoder.slice_groups, *decoder.active_pps, *decoder.active_sps, header.slice_group_change_cycle,
                 {header.field_pic_flag, header.MbaffFrameFlag});
        if (!decoder.current.current_picture->HasSamples()) {
            decoder.current.num_dec_mb = decoder.geometry.PicSizeInMbs;
            return kOk;
        }
        // Picture numbers count back from this picture's frame_num (8.2.4.1).
        if (header.field_pic_flag)
            update_field_pic_nums(decoder.dpb, static_cast<int>(header.frame_num), decoder.geometry.MaxFrameNum,
                                  header.structure);
        else
            update_pic_nums(decoder.dpb, static_cast<int>(header.frame_num), decoder.geometry.MaxFrameNum);
        if (!init_lists(decoder.dpb, header, decoder.current.current_picture->poc, decoder.geometry.MaxFrameNum,
                        slice.lists))
            TraceFormat("\n h264 error: a reordering command names a picture that is not in the buffer");
        if (header.MbaffFrameFlag)
            init_pair_field_lists(decoder.dpb, slice.lists, slice.field_lists);
        give_back_overrun(decoder);
        return decode_one_slice(decoder);
    });
    if (result != kOk && decoder.current.current_picture)
        TraceFormat("\n decode_frame_slice failed! current_mb_nr1 %d", slice.current_mb_nr);
    // A failed slice that reached the picture's end may have run over the slices still to come: the picture waits for
    // them, or for the next picture.
    if (result == kOk && decoder.current.current_picture &&
        decoder.current.num_dec_mb >= decoder.geometry.PicSizeInMbs) {
        // Nothing that fails while the picture is finished may leave the library.
        int stored = kRefused;
        const int finished = Guarded([&] {
            stored = finish_picture(decoder);
            return kOk;
        });
        if (finished != kOk) {
            TraceFormat("\n crash current_mb_nr2 %d", slice.current_mb_nr);
            TraceFormat(
                "\n !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! __except V264_ProcessNaluSlice ");
            return kRefused;
        }
        return stored;
    }
    return result == kOk ? kOk : kRefused;
}

} // namespace vorn::h264
