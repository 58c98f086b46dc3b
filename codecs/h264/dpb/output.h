// Writing a decoded frame into the caller's planes.
#pragma once

#include "codecs/h264/picture/storable_picture.h"

namespace vorn::h264 {

// The bytes written, the plane-size total when the picture carries no samples or the caller asked for none, or
// kSizeMismatch.
int write_out_picture(const StorablePicture& picture, H264OutputDescriptor& descriptor);

} // namespace vorn::h264
