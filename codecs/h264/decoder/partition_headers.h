// The headers of slice data partitions (7.3.2.9, 7.3.2.10). Partitioned slices are not decoded: partition A's header
// is read, checked and traced but changes nothing in the decoder, and partitions B and C are made ready for a caller
// that decodes them.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

struct PartitionAHeader {
    SliceHeader header;
    std::uint32_t slice_id = 0;
};

// kOk with the header read, or the result of the first check that refused it.
int read_slice_header(H264DecoderObject* pDec, const NALU& nalu, PartitionAHeader& partition);

// Load partition B (intra residual) or C (inter residual) of the slice whose partition A was read into partition 1 or
// 2 of the current slice, read past slice_id and redundant_pic_cnt, and with CABAC start that partition's arithmetic
// decoder at the next byte boundary. kOk, or the result of the first check that refused it.
int read_partition_b_header(H264DecoderObject* pDec, const NALU& nalu, const PartitionAHeader& partitionA);
int read_partition_c_header(H264DecoderObject* pDec, const NALU& nalu, const PartitionAHeader& partitionA);

} // namespace vorn::h264
