// Slice data partition A (7.3.2.9.1): the slice header and slice_id of a partitioned slice. Partitioned slices are
// not decoded, so the header is read, checked and traced but changes nothing in the decoder.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

struct PartitionAHeader {
    SliceHeader header;
    std::uint32_t slice_id = 0;
};

// kOk with the header read, or the result of the first check that refused it.
int read_slice_header(H264DecoderObject* pDec, const NALU& nalu, PartitionAHeader& partition);

} // namespace vorn::h264
