/*
 * Reads the headers of slice data partitions A, B and C. B and C do not name their parameter set,
 * so A must be read first and its header passed along. Reading B or C loads the unit into the
 * current slice's own partition and leaves the reader at the residual data, with the arithmetic
 * engine started if the set calls for CABAC.
 */
#include "codecs/h264/decoder/partition_headers.h"

#include "codecs/h264/support/error.h"
#include "trace/trace.h"

namespace vorn::h264 {

namespace {

// Indices into partArr, where partition A is 0.
constexpr int kPartitionB = 1;
constexpr int kPartitionC = 2;
constexpr int kMaxRedundantPicCnt = 127;

// slice_id counts the slices of the picture, which has no more slices than macroblocks.
std::uint32_t read_slice_id(Bitstream& bits)
{
    // Ids count from 0, so the largest is one below the number of macroblocks allowed.
    return static_cast<std::uint32_t>(ue_v(bits, kMaxMapUnits - 1));
}

int read_residual_partition_header(H264DecoderObject& decoder, const NALU& nalu, const PartitionAHeader& partitionA,
                                   int type, int index)
{
    return Guarded([&] {
        Require(nalu.nal_unit_type == type);
        const PPS& pps = decoder.pps_table[partitionA.header.pic_parameter_set_id];
        Require(pps.Valid);
        Slice& slice = decoder.currentSlice;
        // The deleter holds the array's length: partition C, index 2, needs a count of 3. Before
        // V264_StartDecoder the pointer is null and the unit is refused.
        Require(slice.partArr != nullptr && slice.partArr.get_deleter().count > index); // made by V264_StartDecoder
        DataPartition& partition = slice.partArr[index];
        Bitstream& bits = *partition.bitstream;
        bits.Load(nalu);
        read_slice_id(bits);
        // The count is in the unit only when the set says so; skipping it wrongly would shift
        // every bit after it.
        if (pps.redundant_pic_cnt_present_flag)
            ue_v(bits, kMaxRedundantPicCnt);
        // Checked before the engine starts, so that it never begins beyond the end of the data.
        Require(!bits.Overrun());
        if (pps.entropy_coding_mode_flag)
            start_arithmetic_decoder(partition);
        return kOk;
    });
}

} // namespace

int read_slice_header(H264DecoderObject* pDec, const NALU& nalu, PartitionAHeader& partition)
{
    return Guarded([&] {
        Require(nalu.nal_unit_type == NALU_TYPE_DPA);
        Bitstream bits;
        bits.Load(nalu);
        SliceHeader& header = partition.header;
        // Fields from an earlier slice must not survive, since the header is filled in stages and
        // a failure can stop it midway.
        header = SliceHeader{};
        header.nal_unit_type = nalu.nal_unit_type;
        header.nal_ref_idc = nalu.nal_reference_idc;
        header.idr_flag = false; // an IDR picture is never partitioned
        read_first_part_of_slice_header(bits, header);
        // The id is only an index; a slot that no set has filled is not Valid and ends the read
        // here.
        const PPS& pps = pDec->pps_table[header.pic_parameter_set_id];
        Require(pps.Valid);
        const SPS& sps = pDec->sps_table[pps.seq_parameter_set_id];
        Require(sps.Valid);
        read_rest_of_slice_header(bits, sps, pps, header);
        partition.slice_id = read_slice_id(bits);
        Require(!bits.Overrun());
        TraceFormat("\n h264: partition A of slice %u, first_mb_in_slice %u, frame_num %u", partition.slice_id,
                    header.first_mb_in_slice, header.frame_num);
        return kOk;
    });
}

int read_partition_b_header(H264DecoderObject* pDec, const NALU& nalu, const PartitionAHeader& partitionA)
{
    return read_residual_partition_header(*pDec, nalu, partitionA, NALU_TYPE_DPB, kPartitionB);
}

int read_partition_c_header(H264DecoderObject* pDec, const NALU& nalu, const PartitionAHeader& partitionA)
{
    return read_residual_partition_header(*pDec, nalu, partitionA, NALU_TYPE_DPC, kPartitionC);
}

} // namespace vorn::h264
