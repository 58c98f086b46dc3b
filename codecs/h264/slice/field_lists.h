// The initial reference lists of field pictures (8.2.4.2.2, 8.2.4.2.4 and 8.2.4.2.5).
#pragma once

#include "codecs/h264/slice/ref_lists.h"

namespace vorn::h264 {

// Lists of fields, from the stores' frame orders, alternating the parities from the current one. Picture numbers
// must be current (update_field_pic_nums).
void init_field_lists(const DecodedPictureBuffer& dpb, const SliceHeader& header, int currentPoc, RefPicLists& lists);

// The reference field of that PicNum (or LongTermPicNum), or null.
StorablePicture* find_field_pic(const DecodedPictureBuffer& dpb, int number, bool longTerm);

} // namespace vorn::h264
