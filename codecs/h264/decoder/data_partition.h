// A slice's data partition: the bytes of its data with the bit reader over them, the arithmetic decoding engine of a
// CABAC slice over the same bytes, and the reader of the slice data that the picture parameter set chose.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"
#include "codecs/h264/entropy/cabac.h"

#include <memory>

namespace vorn::h264 {

struct MbDecoder;

// Reads and decodes the macroblocks of a slice: with CAVLC or with CABAC (7.3.4).
using SliceDataReader = void (*)(MbDecoder& m);

struct DataPartition {
    std::unique_ptr<Bitstream> bitstream;
    DecodingEnvironment de_cabac;
    SliceDataReader read_slice_data = nullptr;
};

// A, B and C: the partitions that one slice's data may be divided into (7.4.1.2.2).
inline constexpr int kMaxPartitions = 3;

// The room that a partition's stream buffer has from the start. A longer payload still fits: the buffer grows.
inline constexpr std::size_t kStreamBufferBytes = 524288;

// `count` partitions, each with its bit reader and stream buffer; null, after a report, when memory is short.
DataPartition* AllocPartition(int count);
void FreePartition(DataPartition* partitions, int count);

struct PartitionDeleter {
    int count = 1;
    void operator()(DataPartition* partitions) const { FreePartition(partitions, count); }
};
using PartitionPtr = std::unique_ptr<DataPartition[], PartitionDeleter>;

// Starts the partition's arithmetic decoding engine at the byte boundary that follows the bits read (9.3.1.2).
void start_arithmetic_decoder(DataPartition& partition);

} // namespace vorn::h264
