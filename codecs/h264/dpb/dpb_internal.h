// What the marking of frames and that of fields share within the decoded picture buffer.
#pragma once

#include "codecs/h264/dpb/dpb.h"

namespace vorn::h264::detail {

bool IsWaiting(const FrameStore& store);
void unmark_fs_for_reference(FrameStore& store);
void sliding_window_marking(DecodedPictureBuffer& dpb);
// Operation 4: long-term pictures above the new largest index lose their marking.
void limit_long_term_indices(DecodedPictureBuffer& dpb, int maxLongTermFrameIdxPlus1);
// Operation 5: no picture stays a reference.
void unmark_all(DecodedPictureBuffer& dpb);
void idr_memory_management(DecodedPictureBuffer& dpb, StorablePicture& picture, const DecRefPicMarking& marking);
bool make_room(DecodedPictureBuffer& dpb, const PicturePtr& picture);
// Whether a short-term reference already holds the frame_num of a short-term reference picture to be stored, before
// its marking; traced.
bool holds_frame_num(const DecodedPictureBuffer& dpb, const StorablePicture& picture, const SliceHeader& header);
void release_beyond_reorder_depth(DecodedPictureBuffer& dpb);

} // namespace vorn::h264::detail

namespace vorn::h264 {

// Marks and stores a decoded field: the second of a pair joins its first one's store and makes their frame.
StoreResult store_field_in_dpb(DecodedPictureBuffer& dpb, const PicturePtr& field, const MarkingContext& context);

} // namespace vorn::h264
