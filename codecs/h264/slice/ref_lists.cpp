/*
 * Builds the reference lists of a P or B slice in two stages: an initial order from the marked
 * pictures, then the slice's reordering commands applied on top. init_lists is the entry point; it
 * sends field pictures to init_field_lists and frames to InitialP or InitialB, which all finish in
 * fill_ref_list. The lists hold raw pointers into the buffer's pictures, so they stay valid only
 * as long as those pictures are held elsewhere. A command whose picture is missing leaves a null
 * entry and a false result, but the remaining commands still run.
 */
#include "codecs/h264/slice/ref_lists.h"

#include "codecs/h264/slice/field_lists.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

using PictureList = std::vector<StorablePicture*>;

PictureList Frames(const std::vector<FrameStore*>& stores)
{
    PictureList pictures;
    for (const FrameStore* store : stores)
        pictures.push_back(store->frame.get());
    return pictures;
}

PictureList LongTermByNumber(const DecodedPictureBuffer& dpb)
{
    PictureList longTerm = Frames(LongTermFrames(dpb));
    std::ranges::sort(longTerm, {}, &StorablePicture::long_term_pic_num);
    return longTerm;
}

void InitialP(const DecodedPictureBuffer& dpb, const SliceHeader& header, RefPicLists& lists)
{
    PictureList list0 = Frames(ShortTermFrames(dpb));
    // Descending pic_num puts the nearest frame first; frames from before a frame_num wrap have
    // negative numbers and come last, as in 2, 1, -3.
    std::ranges::sort(list0, std::greater{}, &StorablePicture::pic_num);
    const PictureList longTerm = LongTermByNumber(dpb);
    list0.insert(list0.end(), longTerm.begin(), longTerm.end());
    fill_ref_list(list0, header.num_ref_idx_active[0], lists, 0);
}

void InitialB(const DecodedPictureBuffer& dpb, const SliceHeader& header, int currentPoc, RefPicLists& lists)
{
    PictureList shortTerm = Frames(ShortTermFrames(dpb));
    PictureList before;
    PictureList after;
    for (StorablePicture* picture : shortTerm)
        (picture->poc < currentPoc ? before : after).push_back(picture);
    // Both sides are sorted outward from the current picture. With current count 8 and references
    // 0, 4, 12 and 16, list 0 becomes 4, 0, 12, 16 and list 1 becomes 12, 16, 4, 0.
    std::ranges::sort(before, std::greater{}, &StorablePicture::poc);
    std::ranges::sort(after, {}, &StorablePicture::poc);
    const PictureList longTerm = LongTermByNumber(dpb);

    PictureList list0 = before;
    list0.insert(list0.end(), after.begin(), after.end());
    list0.insert(list0.end(), longTerm.begin(), longTerm.end());
    PictureList list1 = after;
    list1.insert(list1.end(), before.begin(), before.end());
    list1.insert(list1.end(), longTerm.begin(), longTerm.end());
    fill_b_lists(list0, list1, header, lists);
}

StorablePicture* find_short_term_pic(const DecodedPictureBuffer& dpb, int picNum)
{
    for (FrameStore* store : ShortTermFrames(dpb))
        if (store->frame->pic_num == picNum)
            return store->frame.get();
    return nullptr;
}

StorablePicture* find_long_term_pic(const DecodedPictureBuffer& dpb, int longTermPicNum)
{
    for (FrameStore* store : LongTermFrames(dpb))
        if (store->frame->long_term_pic_num == longTermPicNum)
            return store->frame.get();
    return nullptr;
}

// 8.2.4.3.1 and 8.2.4.3.2: the picture goes to refIdx, and its later copy leaves the list.
void Place(std::array<StorablePicture*, kListCapacity>& list, int active, int refIdx, StorablePicture* picture)
{
    // The shift uses the spare slot at index `active`, so no entry is lost before the duplicate is
    // found.
    for (int i = active; i > refIdx; --i)
        list[i] = list[i - 1];
    list[refIdx] = picture;
    // Closes the gap of the old copy. Placing C at 0 in A B C D gives C A B C D after the shift
    // and C A B D after this pass. If the picture was not in the list, the former last entry stays
    // in the spare slot.
    int kept = refIdx + 1;
    for (int i = refIdx + 1; i <= active; ++i)
        if (list[i] != picture)
            list[kept++] = list[i];
    for (; kept <= active; ++kept)
        list[kept] = nullptr;
}

bool reorder_ref_pic_list(const DecodedPictureBuffer& dpb, const SliceHeader& header, int MaxFrameNum,
                          RefPicLists& lists, int list)
{
    const auto& commands = header.reordering[list];
    const int active = header.num_ref_idx_active[list];
    // 8.2.4.1: fields count two picture numbers per frame number.
    const bool field = header.field_pic_flag;
    // For a field, frame_num 2 gives currPicNum 5: same-parity fields have odd numbers and
    // opposite-parity ones even numbers.
    const int currPicNum = field ? 2 * static_cast<int>(header.frame_num) + 1 : static_cast<int>(header.frame_num);
    const int maxPicNum = field ? 2 * MaxFrameNum : MaxFrameNum;
    int picNumPred = currPicNum;
    bool complete = true;
    for (int refIdx = 0; refIdx < static_cast<int>(commands.size()); ++refIdx) {
        const ReorderingCommand& command = commands[refIdx];
        StorablePicture* picture = nullptr;
        if (command.remapping_of_pic_nums_idc < 2) {
            // The remainder keeps the difference within 1 to maxPicNum, so a single correction
            // below brings the result back into range.
            const int difference = static_cast<int>(command.value % static_cast<std::uint32_t>(maxPicNum)) + 1;
            int picNumNoWrap =
                command.remapping_of_pic_nums_idc == 0 ? picNumPred - difference : picNumPred + difference;
            if (picNumNoWrap < 0)
                picNumNoWrap += maxPicNum;
            else if (picNumNoWrap >= maxPicNum)
                picNumNoWrap -= maxPicNum;
            // The prediction keeps the unwrapped value, not picNum, and long-term commands leave
            // it alone.
            picNumPred = picNumNoWrap;
            // Numbers above the current one belong to frames before the wrap. With maxPicNum 16,
            // currPicNum 2 and a difference of 5 downward, 2 - 5 = -3 becomes 13, which is looked
            // up as -3.
            const int picNum = picNumNoWrap > currPicNum ? picNumNoWrap - maxPicNum : picNumNoWrap;
            picture = field ? find_field_pic(dpb, picNum, false) : find_short_term_pic(dpb, picNum);
        } else {
            const int longTermPicNum = static_cast<int>(command.value);
            picture = field ? find_field_pic(dpb, longTermPicNum, true) : find_long_term_pic(dpb, longTermPicNum);
        }
        complete = complete && picture;
        Place(lists.listX[list], active, refIdx, picture);
    }
    // Drops the entry that a shift may have left in the spare slot.
    lists.listX[list][active] = nullptr;
    lists.listXsize[list] = active;
    return complete;
}

} // namespace

void fill_ref_list(const std::vector<StorablePicture*>& pictures, int active, RefPicLists& lists, int list)
{
    // The whole capacity is cleared, spare slot included, so entries past `count` read as null.
    lists.listX[list].fill(nullptr);
    const int count = std::min(static_cast<int>(pictures.size()), active);
    std::copy_n(pictures.begin(), count, lists.listX[list].begin());
    lists.listXsize[list] = count;
}

void fill_b_lists(const std::vector<StorablePicture*>& list0, std::vector<StorablePicture*> list1,
                  const SliceHeader& header, RefPicLists& lists)
{
    // 8.2.4.2.3 and 8.2.4.2.4: a list 1 of more than one entry that equals list 0 has its first two swapped.
    if (list1.size() > 1 && list1 == list0)
        std::swap(list1[0], list1[1]);
    // The swap comes before the cut to the active counts: if both lists are X, Y and one entry is
    // active in each, list 0 keeps X and list 1 keeps Y.
    fill_ref_list(list0, header.num_ref_idx_active[0], lists, 0);
    fill_ref_list(list1, header.num_ref_idx_active[1], lists, 1);
}

bool init_lists(const DecodedPictureBuffer& dpb, const SliceHeader& header, int currentPoc, int MaxFrameNum,
                RefPicLists& lists)
{
    lists = RefPicLists{};
    // Intra slices use no references, so empty lists count as complete.
    if (IsIntraSlice(header.slice_type))
        return true;
    if (header.field_pic_flag)
        init_field_lists(dpb, header, currentPoc, lists);
    else if (header.slice_type == B_SLICE)
        InitialB(dpb, header, currentPoc, lists);
    else
        InitialP(dpb, header, lists);
    bool complete = true;
    for (int list = 0; list < (header.slice_type == B_SLICE ? 2 : 1); ++list) {
        // The call stands before the && so that list 1 is reordered even when list 0 was
        // incomplete.
        if (!header.reordering[list].empty())
            complete = reorder_ref_pic_list(dpb, header, MaxFrameNum, lists, list) && complete;
        // A list shorter than its active count is legal; the missing entries are refused where they are used.
        lists.listXsize[list] = header.num_ref_idx_active[list];
    }
    return complete;
}

} // namespace vorn::h264
