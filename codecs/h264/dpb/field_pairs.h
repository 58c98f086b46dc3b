// The two views of an interlaced frame: a frame made of its two fields' lines, and the two fields of a coded frame.
#pragma once

#include "codecs/h264/picture/storable_picture.h"

namespace vorn::h264 {

// The frame whose even lines are `top`'s and odd lines `bottom`'s. A missing field (an unpaired one) takes the
// lines of the other, so that the frame shows what was decoded and nothing undefined.
PicturePtr FrameOfFields(const PicturePtr& top, const PicturePtr& bottom, std::int32_t id);

// The field of the given parity of a coded frame, with its lines and the frame's order counts.
PicturePtr FieldOfFrame(const PicturePtr& frame, PictureStructure parity, std::int32_t id);

} // namespace vorn::h264
