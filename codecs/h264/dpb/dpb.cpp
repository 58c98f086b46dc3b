/*
 * Keeps decoded frames for as long as later pictures refer to them or they wait for their turn to
 * be output, and hands them to output_queue in ascending order count. A stored frame first gets
 * the picture numbers around it refreshed, is refused if its frame_num is taken, has its reference
 * marking applied, is given room, inserted, and then whatever waits beyond the reorder depth is
 * released. Field pictures branch off to store_field_in_dpb at the start. The reference marks and
 * is_output of each store are the shared state: a store may go once it is neither referenced nor
 * waiting. init_dpb must have set the sizes before anything is stored.
 */
#include "codecs/h264/dpb/dpb.h"

#include "codecs/h264/dpb/dpb_internal.h"
#include "codecs/h264/dpb/field_pairs.h"

#include "codecs/h264/support/error.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn::h264 {

namespace detail {

constexpr int kBaselineLevel1b = 11; // with constraint_set3_flag
constexpr int kLevel1b = 9;

// The result counts macroblocks, not frames; get_dpb_size divides it by the frame size.
int MaxDpbMbs(const SPS& sps)
{
    static constexpr struct {
        std::uint32_t level_idc;
        int mbs;
    } kLevels[] = {{10, 396},   {11, 900},    {12, 2376},   {13, 2376},  {20, 2376},  {21, 4752},
                   {22, 8100},  {30, 8100},   {31, 18000},  {32, 20480}, {40, 32768}, {41, 32768},
                   {42, 34816}, {50, 110400}, {51, 184320}, {52, 184320}};
    // Level 1b is coded in two ways and must be tested before the table, where level_idc 11 would
    // otherwise find the 900 macroblocks of level 1.1.
    if (sps.level_idc == kLevel1b ||
        (sps.level_idc == kBaselineLevel1b && sps.constraint_set3_flag && sps.profile_idc == H264PROFILE_BASELINE))
        return 396;
    for (const auto& level : kLevels)
        if (level.level_idc == sps.level_idc)
            return level.mbs;
    return kLevels[std::size(kLevels) - 1].mbs; // an unknown level is given the largest buffer
}

// A store waits while it holds a picture that has not been output and was really decoded. Frames
// inferred for a gap in frame_num do not wait, so they neither reach the output nor hold it up.
bool IsWaiting(const FrameStore& store)
{
    if (store.is_output || !store.HasPicture())
        return false;
    const PicturePtr& any = store.frame ? store.frame : store.top_field ? store.top_field : store.bottom_field;
    return !any->non_existing;
}

// The frame of a store that holds fields only: a pair, or a field whose pair never came.
void complete_frame(DecodedPictureBuffer& dpb, FrameStore& store)
{
    // Derived pictures take ids that count down from their own counter, while decoded and inferred
    // pictures count up from next_picture_id.
    if (!store.frame && store.HasPicture())
        store.frame = FrameOfFields(store.top_field, store.bottom_field, dpb.next_derived_id--);
}

// Releases the waiting picture of smallest order count; false when none waits.
bool output_one_frame(DecodedPictureBuffer& dpb)
{
    auto smallest = dpb.fs.end();
    // The pending store is passed over because its second field may still come. With equal order
    // counts the strict comparison keeps the store that was inserted first.
    for (auto it = dpb.fs.begin(); it != dpb.fs.end(); ++it)
        if (IsWaiting(**it) && it->get() != dpb.pending && (smallest == dpb.fs.end() || (*it)->poc < (*smallest)->poc))
            smallest = it;
    if (smallest == dpb.fs.end())
        return false;
    FrameStore& store = **smallest;
    // A picture out of order is only traced, and still goes out. INT_MIN means that nothing was
    // output since the last flush, so there is nothing to compare with.
    if (dpb.last_output_poc != INT_MIN && store.poc <= dpb.last_output_poc)
        TraceFormat("\n --warning: output POC must be in ascending order");
    dpb.last_output_poc = store.poc;
    // The queue takes store.frame, which is null for a store of fields until this call has built
    // it.
    complete_frame(dpb, store);
    dpb.output_queue.push_back(store.frame);
    store.is_output = true;
    // A store still referenced stays with is_output set, and remove_unused_frames drops it after
    // its marks are gone. The erase destroys the store, so it follows the last use of it; the
    // queue keeps the frame itself alive.
    if (store.is_reference == 0)
        dpb.fs.erase(smallest);
    return true;
}

void remove_unused_frames(DecodedPictureBuffer& dpb)
{
    std::erase_if(dpb.fs, [&dpb](const auto& store) {
        return store->is_reference == 0 && store.get() != dpb.pending && (store->is_output || !IsWaiting(*store));
    });
}

// The marks are held both by the store and by its frame and fields, and are cleared together so
// that they agree. The store is not removed here, since its picture may still wait for output.
void unmark_fs_for_reference(FrameStore& store)
{
    store.is_reference = 0;
    store.is_long_term = 0;
    for (const PicturePtr& picture : {store.frame, store.top_field, store.bottom_field}) {
        if (picture) {
            picture->used_for_reference = false;
            picture->is_long_term = false;
        }
    }
}

// The index serves as long_term_pic_num too, because for whole frames the two are equal.
// is_reference is left as it was.
void mark_long_term(FrameStore& store, int index)
{
    store.is_long_term = kBothFields;
    store.long_term_frame_idx = index;
    for (const PicturePtr& picture : {store.frame, store.top_field, store.bottom_field}) {
        if (picture) {
            picture->is_long_term = true;
            picture->long_term_frame_idx = picture->long_term_pic_num = index;
        }
    }
}

int CountReferences(const DecodedPictureBuffer& dpb, bool longTerm)
{
    return static_cast<int>(std::count_if(dpb.fs.begin(), dpb.fs.end(), [&](const auto& store) {
        return longTerm ? store->IsLongTermReference() : store->IsShortTermReference();
    }));
}

// With a value of 2 the largest index allowed is 1, and holders of index 2 or more lose their
// marks. With 0 the limit becomes -1 and every long-term store is unmarked.
void limit_long_term_indices(DecodedPictureBuffer& dpb, int maxLongTermFrameIdxPlus1)
{
    dpb.max_long_term_frame_idx = maxLongTermFrameIdxPlus1 - 1;
    for (auto& store : dpb.fs)
        if (store->is_long_term != 0 && store->long_term_frame_idx > dpb.max_long_term_frame_idx)
            unmark_fs_for_reference(*store);
}

void unmark_all(DecodedPictureBuffer& dpb)
{
    for (auto& store : dpb.fs)
        unmark_fs_for_reference(*store);
    dpb.max_long_term_frame_idx = -1;
}

// Frees a long-term index for a new holder (operations 3 and 6).
void free_long_term_index(DecodedPictureBuffer& dpb, int index)
{
    for (auto& store : dpb.fs)
        if (store->IsLongTermReference() && store->long_term_frame_idx == index)
            unmark_fs_for_reference(*store);
}

// Compares against pic_num as update_pic_nums last left it, so that must have run for the current
// frame_num. Null when no short-term frame has the number; the operations that ask then do
// nothing.
FrameStore* find_short_term(DecodedPictureBuffer& dpb, int picNum)
{
    for (auto& store : dpb.fs)
        if (store->IsShortTermReference() && store->frame && store->frame->pic_num == picNum)
            return store.get();
    return nullptr;
}

// Unmarks until one place below the limit is free for the current picture: with num_ref_frames 4
// and four references held, one goes. A limit of 0 is treated as 1. Age is judged by
// frame_num_wrap, since the plain frame_num starts again at 0.
void sliding_window_marking(DecodedPictureBuffer& dpb)
{
    const int allowed = std::max(dpb.num_ref_frames, 1);
    while (CountReferences(dpb, false) + CountReferences(dpb, true) >= allowed) {
        FrameStore* oldest = nullptr;
        for (auto& store : dpb.fs)
            if (store->IsShortTermReference() && (!oldest || store->frame_num_wrap < oldest->frame_num_wrap))
                oldest = store.get();
        if (!oldest)
            return; // all of them are long-term: the stream breaks its limit, and the buffer copes
        unmark_fs_for_reference(*oldest);
    }
}

// Returns true for operation 5.
bool adaptive_memory_management(DecodedPictureBuffer& dpb, StorablePicture& picture, const MarkingContext& context)
{
    const int currPicNum = static_cast<int>(context.header->frame_num);
    bool mmco5 = false;
    for (const MemoryManagementOperation& operation : context.header->marking.operations) {
        // The result may be negative, and then matches a frame from before frame_num wrapped:
        // frame_num 1 with difference_of_pic_nums_minus1 2 gives -2, the pic_num of frame 14 when
        // MaxFrameNum is 16.
        const int picNumX = currPicNum - static_cast<int>(operation.difference_of_pic_nums_minus1 + 1);
        switch (operation.memory_management_control_operation) {
        case 1:
            if (FrameStore* store = find_short_term(dpb, picNumX))
                unmark_fs_for_reference(*store);
            break;
        case 2:
            for (auto& store : dpb.fs)
                if (store->IsLongTermReference() &&
                    store->long_term_frame_idx == static_cast<int>(operation.long_term_pic_num))
                    unmark_fs_for_reference(*store);
            break;
        case 3:
            // The index is freed before the new mark is set; the other way round, the search would
            // find the new holder and unmark it. If no frame has picNumX, the present holder keeps
            // the index.
            if (FrameStore* store = find_short_term(dpb, picNumX)) {
                free_long_term_index(dpb, static_cast<int>(operation.long_term_frame_idx));
                mark_long_term(*store, static_cast<int>(operation.long_term_frame_idx));
            }
            break;
        case 4:
            limit_long_term_indices(dpb, static_cast<int>(operation.max_long_term_frame_idx_plus1));
            break;
        case 5:
            unmark_all(dpb);
            mmco5 = true;
            break;
        case 6:
            // The current picture has no store yet, so only the picture is marked;
            // insert_picture_in_dpb carries the mark over to its store.
            free_long_term_index(dpb, static_cast<int>(operation.long_term_frame_idx));
            picture.is_long_term = true;
            picture.long_term_frame_idx = picture.long_term_pic_num = static_cast<int>(operation.long_term_frame_idx);
            break;
        default:
            break;
        }
    }
    return mmco5;
}

// 8.2.1: after operation 5 the picture's counts are taken relative to its own smallest one.
void rebase_after_mmco5(StorablePicture& picture)
{
    // Order counts of 20 and 21 become 0 and 1, and the frame's own becomes 0. finish_picture
    // reads the rebased values back to save the order count state for the next picture.
    const int base = std::min(picture.top_poc, picture.bottom_poc);
    picture.top_poc -= base;
    picture.bottom_poc -= base;
    picture.poc = picture.frame_poc = 0;
    picture.frame_num = picture.pic_num = 0;
}

void idr_memory_management(DecodedPictureBuffer& dpb, StorablePicture& picture, const DecRefPicMarking& marking)
{
    if (marking.no_output_of_prior_pics_flag)
        dpb.fs.clear(); // C.4.4: the prior pictures are discarded unseen
    else
        flush_picture_buffer(dpb);
    // An IDR picture kept as long-term takes index 0, the only one then allowed. Otherwise -1
    // allows none until operation 4 raises the limit.
    if (marking.long_term_reference_flag) {
        dpb.max_long_term_frame_idx = 0;
        picture.is_long_term = true;
        picture.long_term_frame_idx = picture.long_term_pic_num = 0;
    } else {
        dpb.max_long_term_frame_idx = -1;
        picture.is_long_term = false;
    }
}

// Makes room for one more store (C.4.5.3). Returns false when the picture itself went straight to the output.
bool make_room(DecodedPictureBuffer& dpb, const PicturePtr& picture)
{
    remove_unused_frames(dpb);
    // One round may free nothing, because a frame that was output stays while it is referenced;
    // the loop goes on until a store has really left.
    while (static_cast<int>(dpb.fs.size()) >= dpb.size) {
        if (!picture->used_for_reference && picture->structure == FRAME) {
            // A frame that nothing refers to and that no waiting picture precedes would be the
            // next one out anyway, so it takes no place in the buffer.
            const bool earliest = std::none_of(dpb.fs.begin(), dpb.fs.end(), [&](const auto& store) {
                return IsWaiting(*store) && store->poc < picture->poc;
            });
            if (earliest) {
                dpb.last_output_poc = picture->poc;
                dpb.output_queue.push_back(picture);
                return false;
            }
        }
        if (!output_one_frame(dpb)) {
            // Full of references and nothing to release: the stream holds more references than its level allows.
            TraceFormat("\n h264 error: decoded picture buffer full of references");
            // For a frame, pending is already cleared and nothing waits here, so the reference
            // stored first can be dropped by the call below once it is unmarked.
            auto victim = std::find_if(dpb.fs.begin(), dpb.fs.end(), [](const auto& s) { return s->is_reference; });
            unmark_fs_for_reference(**victim);
        }
        remove_unused_frames(dpb);
    }
    return true;
}

constexpr std::uint32_t kMarkCurrentLongTerm = 6; // memory_management_control_operation 6

bool holds_frame_num(const DecodedPictureBuffer& dpb, const StorablePicture& picture, const SliceHeader& header)
{
    // A short-term reference picture takes no frame_num that another one holds (7.4.3): it repeats an earlier one, or
    // is damaged. It is refused before its marking, which would otherwise unmark what the stream still refers to.
    const DecRefPicMarking& marking = header.marking;
    const bool longTerm =
        marking.adaptive_ref_pic_buffering_flag && std::ranges::any_of(marking.operations, [](const auto& operation) {
            return operation.memory_management_control_operation == kMarkCurrentLongTerm;
        });
    // An IDR picture empties the buffer during its marking, and a picture that operation 6 makes
    // long-term holds no short-term frame_num, so neither can clash.
    if (!picture.used_for_reference || header.idr_flag || longTerm)
        return false;
    const bool held = std::ranges::any_of(dpb.fs, [&picture](const auto& store) {
        return store->IsShortTermReference() && store->frame_num == picture.frame_num;
    });
    if (held)
        TraceFormat("\n h264 error: duplicate frame_num im short-term reference picture buffer ");
    return held;
}

void insert_picture_in_dpb(DecodedPictureBuffer& dpb, const PicturePtr& picture, bool frameMbsOnly)
{
    auto store = std::make_unique<FrameStore>();
    store->frame = picture;
    store->is_used = kBothFields;
    store->is_reference = picture->used_for_reference ? kBothFields : 0;
    store->is_long_term = picture->used_for_reference && picture->is_long_term ? kBothFields : 0;
    store->long_term_frame_idx = picture->long_term_frame_idx;
    store->frame_num = store->frame_num_wrap = picture->frame_num;
    store->poc = picture->poc;
    // An inferred frame counts as already output, so losing its reference marks is enough for it
    // to be removed.
    store->is_output = picture->non_existing;
    if (!frameMbsOnly) {
        // Field pictures refer to the fields of frames too.
        store->top_field = FieldOfFrame(picture, TOP_FIELD, dpb.next_derived_id--);
        store->bottom_field = FieldOfFrame(picture, BOTTOM_FIELD, dpb.next_derived_id--);
    }
    dpb.fs.push_back(std::move(store));
}

void release_beyond_reorder_depth(DecodedPictureBuffer& dpb)
{
    // The pending store is left out of this count just as output_one_frame leaves it out, so each
    // pass finds a picture to release and the loop ends. With a depth of 2 and order counts 0, 4
    // and 2 waiting, only 0 goes out.
    auto waiting = [&dpb](const auto& s) { return IsWaiting(*s) && s.get() != dpb.pending; };
    while (std::count_if(dpb.fs.begin(), dpb.fs.end(), waiting) > dpb.reorder_depth)
        output_one_frame(dpb);
}

} // namespace detail

using namespace detail;

int get_dpb_size(const SPS& sps)
{
    const int frameMbs = static_cast<int>((sps.pic_width_in_mbs_minus1 + 1) * (sps.pic_height_in_map_units_minus1 + 1) *
                                          (sps.frame_mbs_only_flag ? 1 : 2));
    // A 1920x1088 frame has 120 * 68 = 8160 macroblocks, so level 4.0 gives 32768 / 8160 = 4
    // frames. Small frames would give far more and are capped at kMaxDpbFrames.
    const int byLevel = std::min(MaxDpbMbs(sps) / std::max(frameMbs, 1), kMaxDpbFrames);
    // A stream that declares more reference frames than its level provides for gets the larger
    // number.
    return std::clamp(std::max(byLevel, static_cast<int>(sps.num_ref_frames)), 1, kMaxDpbFrames);
}

void init_dpb(DecodedPictureBuffer& dpb, const SPS& sps)
{
    // The old sequence's pictures go out before the sizes change, so the new limits start on an
    // empty buffer.
    flush_picture_buffer(dpb);
    dpb.size = get_dpb_size(sps);
    dpb.num_ref_frames = static_cast<int>(sps.num_ref_frames);
    // A picture is released as soon as the stream allows, not only when the buffer is full (C.4.5.3): at most
    // max_num_reorder_frames wait where the VUI tells it, which max_dec_frame_buffering bounds; pictures in the order
    // of decoding (POC type 2) need no waiting; otherwise as many as the level's buffer holds. V264_EndDecoder
    // releases what is left.
    const VUI& vui = sps.vui;
    if (sps.vui_parameters_present_flag && vui.bitstream_restriction_flag) {
        // The minimum is taken while the value is still unsigned, so a huge coded number cannot
        // turn negative in the cast.
        const auto buffering = static_cast<int>(std::min<std::uint32_t>(vui.max_dec_frame_buffering, kMaxDpbFrames));
        // The stream's own figure replaces the one from the level, but does not go below
        // num_ref_frames: a buffering of 1 with 3 reference frames gives 3.
        dpb.size = std::clamp(std::max(buffering, dpb.num_ref_frames), 1, kMaxDpbFrames);
        dpb.reorder_depth = static_cast<int>(std::min<std::uint32_t>(vui.max_num_reorder_frames, dpb.size));
    } else {
        dpb.reorder_depth = sps.pic_order_cnt_type == 2 ? 0 : dpb.size;
    }
    dpb.max_long_term_frame_idx = -1;
    dpb.last_output_poc = INT_MIN;
}

void flush_picture_buffer(DecodedPictureBuffer& dpb)
{
    // Clearing pending and all marks first lets the loop below release an unpaired field too and
    // erase each store as it goes out. The order count limit is then reset, because the pictures
    // that follow may start again from low counts.
    dpb.pending = nullptr;
    for (auto& store : dpb.fs)
        unmark_fs_for_reference(*store);
    remove_unused_frames(dpb);
    while (output_one_frame(dpb)) {
    }
    dpb.fs.clear();
    dpb.last_output_poc = INT_MIN;
}

void update_pic_nums(DecodedPictureBuffer& dpb, int currentFrameNum, int MaxFrameNum)
{
    for (auto& store : dpb.fs) {
        if (!store->frame)
            continue;
        if (store->IsShortTermReference()) {
            // A frame_num above the current one dates from before the wrap: with MaxFrameNum 16
            // and current 2, frame 14 becomes -2 and sorts as older than frames 0 and 1.
            store->frame_num_wrap =
                store->frame_num > currentFrameNum ? store->frame_num - MaxFrameNum : store->frame_num;
            store->frame->pic_num = store->frame_num_wrap;
        } else if (store->IsLongTermReference()) {
            store->frame->long_term_pic_num = store->long_term_frame_idx;
        }
    }
}

StoreResult store_picture_in_dpb(DecodedPictureBuffer& dpb, const PicturePtr& picture, const MarkingContext& context)
{
    if (picture->structure != FRAME)
        return store_field_in_dpb(dpb, picture, context);
    dpb.pending = nullptr; // a field that no second one joined stays unpaired
    const SliceHeader& header = *context.header;
    picture->used_for_reference = header.nal_ref_idc != 0;
    // The duplicate check and the marking follow this, because the sliding window compares
    // frame_num_wrap and the operations look frames up by pic_num.
    update_pic_nums(dpb, static_cast<int>(header.frame_num), context.MaxFrameNum);
    if (holds_frame_num(dpb, *picture, header))
        return {kRefused};
    bool mmco5 = false;
    if (header.idr_flag) {
        idr_memory_management(dpb, *picture, header.marking);
    } else if (picture->used_for_reference && header.marking.adaptive_ref_pic_buffering_flag) {
        mmco5 = adaptive_memory_management(dpb, *picture, context);
        if (mmco5) {
            rebase_after_mmco5(*picture);
            // The current picture is not in the buffer yet, so the flush releases only those
            // before it. Its rebased order count of 0 then meets a reset last_output_poc.
            flush_picture_buffer(dpb); // C.4.4: operation 5 outputs every prior picture
        }
    } else if (picture->used_for_reference) {
        sliding_window_marking(dpb);
    }
    // Marking comes before this, so that references it has just released can give up their places.
    if (make_room(dpb, picture))
        insert_picture_in_dpb(dpb, picture, context.frame_mbs_only);
    release_beyond_reorder_depth(dpb);
    return {kOk, mmco5};
}

void fill_frame_num_gap(DecodedPictureBuffer& dpb, int fromFrameNum, int toFrameNum, const MarkingContext& context,
                        const StorablePicture* like, std::int32_t& nextId)
{
    SliceHeader gapHeader;
    gapHeader.nal_ref_idc = 1;
    // The sliding window drops every inferred frame but the last num_ref_frames before the gap ends: those earlier
    // ones serve no picture, and need no samples.
    const int count = (toFrameNum - fromFrameNum + context.MaxFrameNum) % context.MaxFrameNum;
    int index = 0;
    // The end is excluded and the count wraps: from 14 to 1 with MaxFrameNum 16 makes frames 14,
    // 15 and 0.
    for (int frameNum = fromFrameNum; frameNum != toFrameNum; frameNum = (frameNum + 1) % context.MaxFrameNum) {
        // With 10 frames to infer and num_ref_frames 4, those at index 6 to 9 get samples.
        const bool withSamples = like && index++ >= count - std::max(dpb.num_ref_frames, 1);
        PicturePtr picture =
            withSamples ? std::make_shared<StorablePicture>(*like) : std::make_shared<StorablePicture>();
        picture->motion.assign(picture->motion.size(), BlockMotion{});
        picture->id = nextId++;
        // The copied picture may itself be a long-term reference; kept, that mark would make the
        // inferred frame long-term and hide it from the sliding window.
        picture->is_long_term = false;
        picture->non_existing = true;
        picture->frame_num = picture->pic_num = frameNum;
        picture->poc = picture->top_poc = picture->bottom_poc = picture->frame_poc = 0;
        gapHeader.frame_num = static_cast<std::uint32_t>(frameNum);
        MarkingContext gapContext = context;
        gapContext.header = &gapHeader;
        store_picture_in_dpb(dpb, picture, gapContext);
    }
}

// Lists whole frames only: one with a single field still marked is left out. The pointers belong
// to the buffer and last only until their store is removed.
std::vector<FrameStore*> ShortTermFrames(const DecodedPictureBuffer& dpb)
{
    std::vector<FrameStore*> frames;
    for (const auto& store : dpb.fs)
        if (store->IsShortTermReference() && store->is_reference == kBothFields)
            frames.push_back(store.get());
    return frames;
}

std::vector<FrameStore*> LongTermFrames(const DecodedPictureBuffer& dpb)
{
    std::vector<FrameStore*> frames;
    for (const auto& store : dpb.fs)
        if (store->is_long_term == kBothFields && store->is_reference == kBothFields)
            frames.push_back(store.get());
    return frames;
}

} // namespace vorn::h264
