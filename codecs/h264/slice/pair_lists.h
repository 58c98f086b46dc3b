// The reference lists of field macroblocks in MBAFF frames (H.264, 8.4.2.1): each frame of the slice's lists stands
// for two fields, first the one of the macroblock's parity, then the other.
#pragma once

#include "codecs/h264/slice/ref_lists.h"

namespace vorn::h264 {

struct PairFieldLists {
    std::array<std::array<std::array<StorablePicture*, 2 * kMaxRefIdx>, 2>, 2> listX{}; // [top 0, bottom 1][list]
    std::array<int, 2> listXsize{};
};

// Entries whose frame has no fields in the buffer stay null; the macroblocks that use them are refused.
void init_pair_field_lists(const DecodedPictureBuffer& dpb, const RefPicLists& frames, PairFieldLists& fields);

} // namespace vorn::h264
