/*
 * Builds and frees the arrays of data partitions that slices and parameter sets are read from, and
 * starts CABAC decoding on one of them. The array passes to the caller as a raw pointer, which
 * PartitionPtr is there to take over.
 */
#include "codecs/h264/decoder/data_partition.h"

#include "codecs/h264/support/error.h"

#include <new>

namespace vorn::h264 {

namespace {

constexpr int kMemoryCode = 100;

} // namespace

DataPartition* AllocPartition(int count)
{
    if (count < 1)
        return nullptr;
    std::unique_ptr<DataPartition[]> partitions(new (std::nothrow) DataPartition[count]);
    if (!partitions) {
        error(kMemoryCode, "AllocPartition: Memory allocation for Data Partition failed");
        return nullptr;
    }
    // An early return here lets the unique_ptr free the partitions already made, so the caller
    // gets a whole array or null.
    for (int i = 0; i < count; ++i) {
        const char* failure = "AllocPartition: Memory allocation for Bitstream failed";
        try {
            partitions[i].bitstream = std::make_unique<Bitstream>();
            failure = "AllocPartition: Memory allocation for streamBuffer failed";
            partitions[i].bitstream->streamBuffer.reserve(kStreamBufferBytes);
        } catch (const std::bad_alloc&) {
            error(kMemoryCode, "%s", failure);
            return nullptr;
        }
    }
    return partitions.release();
}

void FreePartition(DataPartition* partitions, int /*count*/)
{
    // Each partition owns its bit reader, and each bit reader its buffer.
    delete[] partitions;
}

void start_arithmetic_decoder(DataPartition& partition)
{
    Bitstream& bits = *partition.bitstream;
    bits.AlignToByte();
    // The engine takes a byte position, so the alignment must come first: bit offset 37 becomes
    // 40, which is byte 5.
    arideco_start(partition.de_cabac, bits.streamBuffer.data(), bits.frame_bitoffset / 8, bits.bitstream_length);
}

} // namespace vorn::h264
