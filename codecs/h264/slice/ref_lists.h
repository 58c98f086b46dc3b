// Reference picture lists of frame slices (H.264, 8.2.4): the initial orders and the reordering commands.
#pragma once

#include "codecs/h264/dpb/dpb.h"

namespace vorn::h264 {

inline constexpr int kListCapacity = kMaxRefIdx + 1; // room for the shift of a reordering command

struct RefPicLists {
    std::array<std::array<StorablePicture*, kListCapacity>, 2> listX{};
    std::array<int, 2> listXsize{};
};

// Puts the first `active` pictures into the list; the rest of it is null.
void fill_ref_list(const std::vector<StorablePicture*>& pictures, int active, RefPicLists& lists, int list);

// The initial lists of a B slice, list 1 told apart from list 0 as the standard requires.
void fill_b_lists(const std::vector<StorablePicture*>& list0, std::vector<StorablePicture*> list1,
                  const SliceHeader& header, RefPicLists& lists);

// Builds both lists for the slice and applies its commands. Entries that name no picture stay null; the macroblocks
// that use them are refused. Returns false when a command names a picture that the buffer lacks.
bool init_lists(const DecodedPictureBuffer& dpb, const SliceHeader& header, int currentPoc, int MaxFrameNum,
                RefPicLists& lists);

} // namespace vorn::h264
