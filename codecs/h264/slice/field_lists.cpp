/*
 * Builds the initial reference lists for field decoding and looks up single reference fields by
 * number. Frame stores are first put in order as whole frames, then interleave_field_list draws
 * fields from them by alternating parity. Short-term and long-term fields are interleaved
 * separately and the long-term ones appended, so each part starts again with the current parity.
 * The results go to fill_ref_list or fill_b_lists, which cut them to the active count.
 */
#include "codecs/h264/slice/field_lists.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

using PictureList = std::vector<StorablePicture*>;
using StoreList = std::vector<FrameStore*>;

// One store may hold a short-term and a long-term field at once, so the marking is tested per
// field; `bit` names a single parity.
bool IsReferenceField(const FrameStore& store, int bit, bool longTerm)
{
    return store.Field(bit) && (store.is_reference & bit) && ((store.is_long_term & bit) != 0) == longTerm;
}

// 8.2.4.2.5: fields taken alternately, the current parity first, each time the next of that parity in store order;
// when one parity runs out the rest of the other follows.
PictureList interleave_field_list(const StoreList& stores, PictureStructure current, bool longTerm)
{
    const int same = current == TOP_FIELD ? kTopField : kBottomField;
    const int other = kBothFields & ~same;
    PictureList list;
    // Each parity keeps its own position in the stores, so a store that lacks one field delays
    // only that parity.
    std::size_t next[2] = {0, 0};
    int parity = 0;
    auto advance = [&](int side) -> StorablePicture* {
        const int bit = side == 0 ? same : other;
        for (std::size_t& i = next[side]; i < stores.size(); ++i)
            if (IsReferenceField(*stores[i], bit, longTerm))
                return stores[i++]->Field(bit).get();
        return nullptr;
    };
    // The parity flips only after a hit. With top fields in stores 1, 2 and 3, a bottom field in
    // store 1 alone and a top field current, the list becomes T1, B1, T2, T3: the search for a
    // second bottom field fails, T3 is taken instead, and the next round finds neither.
    for (;;) {
        StorablePicture* field = advance(parity);
        if (!field)
            field = advance(parity ^ 1);
        else
            parity ^= 1;
        if (!field)
            break;
        list.push_back(field);
    }
    return list;
}

// The order count of a store for the lists of a field: that of its reference fields (8.2.4.2.4).
int ReferencePoc(const FrameStore* store)
{
    // Long-term fields are masked out, so a store with one short-term field left is ordered by
    // that field alone.
    const int referenced = store->is_reference & ~store->is_long_term;
    if (referenced == kBothFields)
        return std::min(store->top_field->poc, store->bottom_field->poc);
    return store->Field(referenced)->poc;
}

PictureList LongTermFields(const DecodedPictureBuffer& dpb, PictureStructure current)
{
    StoreList fs_listlt = fs_ltref(dpb);
    std::ranges::stable_sort(fs_listlt, {}, &FrameStore::long_term_frame_idx);
    return interleave_field_list(fs_listlt, current, true);
}

} // namespace

void init_field_lists(const DecodedPictureBuffer& dpb, const SliceHeader& header, int currentPoc, RefPicLists& lists)
{
    const PictureStructure current = header.structure;
    const PictureList longTerm = LongTermFields(dpb, current);
    StoreList shortTerm = fs_ref(dpb);
    if (header.slice_type != B_SLICE) {
        // The highest frame_num_wrap comes first, which puts the most recently decoded frames at
        // the front.
        std::ranges::stable_sort(shortTerm, std::greater{}, &FrameStore::frame_num_wrap);
        PictureList list0 = interleave_field_list(shortTerm, current, false);
        list0.insert(list0.end(), longTerm.begin(), longTerm.end());
        fill_ref_list(list0, header.num_ref_idx_active[0], lists, 0);
        return;
    }
    StoreList before;
    StoreList after;
    // An equal count goes to the earlier side: while the second field of a frame is decoded, its
    // first field may already be a reference with the same count.
    for (FrameStore* store : shortTerm)
        (ReferencePoc(store) <= currentPoc ? before : after).push_back(store);
    std::ranges::stable_sort(before, std::greater{}, ReferencePoc);
    std::ranges::stable_sort(after, {}, ReferencePoc);
    // The two sides are joined before interleaving, so the alternation of parities runs on across
    // the border between them.
    StoreList fs_list0 = before;
    fs_list0.insert(fs_list0.end(), after.begin(), after.end());
    StoreList fs_list1 = after;
    fs_list1.insert(fs_list1.end(), before.begin(), before.end());
    PictureList list0 = interleave_field_list(fs_list0, current, false);
    PictureList list1 = interleave_field_list(fs_list1, current, false);
    list0.insert(list0.end(), longTerm.begin(), longTerm.end());
    list1.insert(list1.end(), longTerm.begin(), longTerm.end());
    fill_b_lists(list0, list1, header, lists);
}

StorablePicture* find_field_pic(const DecodedPictureBuffer& dpb, int number, bool longTerm)
{
    for (const auto& store : dpb.fs) {
        for (int bit : {kTopField, kBottomField}) {
            if (!IsReferenceField(*store, bit, longTerm))
                continue;
            StorablePicture* field = store->Field(bit).get();
            // The two kinds of number may coincide, so the marking check above must use the same
            // `longTerm` as this comparison.
            if ((longTerm ? field->long_term_pic_num : field->pic_num) == number)
                return field;
        }
    }
    return nullptr;
}

} // namespace vorn::h264
