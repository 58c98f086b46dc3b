// Reference marking by field (8.2.5.3, 8.2.5.4 for field pictures) and the pairing of fields (3.30).
#include "codecs/h264/dpb/dpb_internal.h"
#include "codecs/h264/dpb/field_pairs.h"

namespace vorn::h264 {

namespace {

using namespace detail;

int Bit(PictureStructure structure)
{
    return structure == TOP_FIELD ? kTopField : kBottomField;
}

void unmark_field(FrameStore& store, int bit)
{
    // Clearing one bit leaves the other field's marking alone: with both fields marked, 3 & ~2
    // leaves 1, so the bottom field stops being a reference and the top one remains.
    store.is_reference &= ~bit;
    store.is_long_term &= ~bit;
    if (const PicturePtr& field = store.Field(bit)) {
        field->used_for_reference = false;
        field->is_long_term = false;
    }
    if (store.frame) {
        // The joined frame is a reference only while both of its fields are, so losing one field
        // takes it out.
        store.frame->used_for_reference = store.is_reference == kBothFields;
        store.frame->is_long_term = store.is_long_term == kBothFields;
    }
}

void mark_field_long_term(FrameStore& store, int bit, int index)
{
    // The is_reference bit stays set, because find_field and fs_ltref look for a long-term field
    // under both masks. The index is kept once per store, so its two fields share it.
    store.is_long_term |= bit;
    store.long_term_frame_idx = index;
    if (const PicturePtr& field = store.Field(bit)) {
        field->is_long_term = true;
        field->long_term_frame_idx = index;
    }
    // With just one field converted, the frame's own flags stay as they were; the second
    // conversion makes the whole frame long-term.
    if (store.frame && store.is_long_term == kBothFields) {
        store.frame->is_long_term = true;
        store.frame->long_term_frame_idx = store.frame->long_term_pic_num = index;
    }
}

// The reference field with that number, and the store that holds it.
struct FoundField {
    FrameStore* store = nullptr;
    int bit = 0;
};

FoundField find_field(DecodedPictureBuffer& dpb, int number, bool longTerm)
{
    for (auto& store : dpb.fs) {
        for (int bit : {kTopField, kBottomField}) {
            const PicturePtr& field = store->Field(bit);
            // The fields of one store are judged separately: one may be short-term while the other
            // is already long-term.
            if (!field || !(store->is_reference & bit) || ((store->is_long_term & bit) != 0) != longTerm)
                continue;
            // These numbers depend on the parity of the current field, so update_field_pic_nums
            // must have run for it before any lookup.
            if ((longTerm ? field->long_term_pic_num : field->pic_num) == number)
                return {store.get(), bit};
        }
    }
    // The null store tells the callers to skip the operation when no field has the number.
    return {};
}

// 8.2.5.4.3, for a field: the index leaves every other holder, but not the other field of the same frame.
void free_long_term_index(DecodedPictureBuffer& dpb, int index, const FrameStore* sameFrame)
{
    // A null sameFrame spares no store, which is the case for operation 6 on a first field.
    for (auto& store : dpb.fs)
        if (store->is_long_term != 0 && store->long_term_frame_idx == index && store.get() != sameFrame)
            unmark_fs_for_reference(*store);
}

// Returns true for operation 5.
bool adaptive_field_marking(DecodedPictureBuffer& dpb, StorablePicture& field, FrameStore* pairStore,
                            const MarkingContext& context)
{
    // With frame_num 5 this is 11. A difference_of_pic_nums_minus1 of 0 then gives 10, the
    // opposite-parity field of frame 5, and 1 gives 9, the same-parity field of frame 4.
    const int currPicNum = 2 * static_cast<int>(context.header->frame_num) + 1;
    bool mmco5 = false;
    for (const MemoryManagementOperation& operation : context.header->marking.operations) {
        const int picNumX = currPicNum - static_cast<int>(operation.difference_of_pic_nums_minus1 + 1);
        const int index = static_cast<int>(operation.long_term_frame_idx);
        switch (operation.memory_management_control_operation) {
        case 1:
            if (const FoundField found = find_field(dpb, picNumX, false); found.store)
                unmark_field(*found.store, found.bit);
            break;
        case 2:
            if (const FoundField found = find_field(dpb, static_cast<int>(operation.long_term_pic_num), true);
                found.store)
                unmark_field(*found.store, found.bit);
            break;
        case 3:
            if (const FoundField found = find_field(dpb, picNumX, false); found.store) {
                // The index is freed before it is assigned, sparing the found store: its other
                // field may already be long-term under this very index and must keep its marking.
                free_long_term_index(dpb, index, found.store);
                mark_field_long_term(*found.store, found.bit, index);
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
            // The current field is not in a store yet, so only its own flags are set here;
            // store_field_in_dpb carries them into the store's masks.
            free_long_term_index(dpb, index, pairStore);
            field.is_long_term = true;
            field.long_term_frame_idx = index;
            break;
        default:
            break;
        }
    }
    return mmco5;
}

} // namespace

StoreResult store_field_in_dpb(DecodedPictureBuffer& dpb, const PicturePtr& field, const MarkingContext& context)
{
    const SliceHeader& header = *context.header;
    const int bit = Bit(field->structure);
    field->used_for_reference = header.nal_ref_idc != 0;
    FrameStore* first = dpb.pending;
    // The pending field is taken on every call, so only the next field stored can complete it. If
    // that one does not match, the first field stays unpaired in its store.
    dpb.pending = nullptr;
    // 7.4.1.2.4 and 3.30: the field that follows the opposite one of the same frame number completes its pair.
    const bool second = first && first->is_used == (kBothFields & ~bit) && first->frame_num == field->frame_num &&
                        (first->is_reference != 0) == field->used_for_reference;
    if (!second)
        first = nullptr;
    // A second field is exempt, since its own first field rightly holds the same frame_num. The
    // test comes before any marking, so a refusal leaves the references untouched.
    if (!second && holds_frame_num(dpb, *field, header))
        return {kRefused};
    update_field_pic_nums(dpb, static_cast<int>(header.frame_num), context.MaxFrameNum, field->structure);
    bool mmco5 = false;
    // The second field of an IDR picture must not come here, or its first field would be handled
    // as an earlier picture.
    if (header.idr_flag && !second) {
        idr_memory_management(dpb, *field, header.marking);
    } else if (field->used_for_reference && header.marking.adaptive_ref_pic_buffering_flag) {
        mmco5 = adaptive_field_marking(dpb, *field, first, context);
        if (mmco5) {
            // Operation 5 makes the field count as frame_num 0 with order count 0. The older
            // pictures are flushed before it is stored, since their counts no longer compare with
            // its own. The pointer to the first field is dropped with them, so this field gets a
            // store of its own.
            field->poc = field->top_poc = field->bottom_poc = field->frame_poc = 0;
            field->frame_num = field->pic_num = 0;
            flush_picture_buffer(dpb);
            first = nullptr;
        }
    } else if (field->used_for_reference && !second) {
        sliding_window_marking(dpb);
    }
    // 8.2.5.1: the second field of a long-term first one is long-term under the same index.
    if (first && first->is_long_term != 0 && field->used_for_reference && !field->is_long_term) {
        field->is_long_term = true;
        field->long_term_frame_idx = first->long_term_frame_idx;
    }
    if (first && first->is_used == (kBothFields & ~bit)) {
        first->Field(bit) = field;
        first->is_used = kBothFields;
        if (field->used_for_reference)
            first->is_reference |= bit;
        if (field->used_for_reference && field->is_long_term) {
            first->is_long_term |= bit;
            first->long_term_frame_idx = field->long_term_frame_idx;
        }
        // The pair is ordered by its earlier field: counts 8 and 9 give 8. No room has to be made,
        // as the store already exists.
        first->poc = std::min(first->poc, field->poc);
        first->frame = FrameOfFields(first->top_field, first->bottom_field, dpb.next_derived_id--);
        // FrameOfFields copies the top field's long-term flag, so it is set again here from both
        // fields.
        first->frame->is_long_term = first->is_long_term == kBothFields;
        first->frame->long_term_frame_idx = first->long_term_frame_idx;
        release_beyond_reorder_depth(dpb);
        return {kOk, mmco5};
    }
    // When no room is made, no store is created and nothing is pending, so a following opposite
    // field starts a store of its own.
    if (make_room(dpb, field)) {
        auto store = std::make_unique<FrameStore>();
        store->Field(bit) = field;
        store->is_used = bit;
        store->is_reference = field->used_for_reference ? bit : 0;
        store->is_long_term = field->used_for_reference && field->is_long_term ? bit : 0;
        store->long_term_frame_idx = field->long_term_frame_idx;
        store->frame_num = store->frame_num_wrap = field->frame_num;
        store->poc = field->poc;
        // The raw pointer stays valid after the move, since only the ownership goes into the
        // vector and the store itself keeps its address.
        dpb.pending = store.get();
        dpb.fs.push_back(std::move(store));
    }
    release_beyond_reorder_depth(dpb);
    return {kOk, mmco5};
}

// A store with is_reference 3 and is_long_term 1 gives 3 & ~1 = 2 here and 3 & 1 = 1 in fs_ltref,
// so it appears in both lists, once for each field.
std::vector<FrameStore*> fs_ref(const DecodedPictureBuffer& dpb)
{
    std::vector<FrameStore*> stores;
    for (const auto& store : dpb.fs)
        if ((store->is_reference & ~store->is_long_term) != 0)
            stores.push_back(store.get());
    return stores;
}

std::vector<FrameStore*> fs_ltref(const DecodedPictureBuffer& dpb)
{
    std::vector<FrameStore*> stores;
    for (const auto& store : dpb.fs)
        if ((store->is_reference & store->is_long_term) != 0)
            stores.push_back(store.get());
    return stores;
}

void update_field_pic_nums(DecodedPictureBuffer& dpb, int currentFrameNum, int MaxFrameNum, PictureStructure current)
{
    for (auto& store : dpb.fs) {
        if (store->is_reference == 0)
            continue;
        // A frame_num above the current one dates from before the counter wrapped: with
        // MaxFrameNum 16 and current 1, a stored 15 becomes -1. Its fields then get pic_num -1 for
        // the same parity and -2 for the opposite one.
        store->frame_num_wrap = store->frame_num > currentFrameNum ? store->frame_num - MaxFrameNum : store->frame_num;
        for (int bit : {kTopField, kBottomField}) {
            if (const PicturePtr& field = store->Field(bit)) {
                const int sameParity = field->structure == current ? 1 : 0;
                field->pic_num = 2 * store->frame_num_wrap + sameParity;
                field->long_term_pic_num = 2 * store->long_term_frame_idx + sameParity;
            }
        }
    }
}

} // namespace vorn::h264
