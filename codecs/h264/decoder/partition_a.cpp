/*
 * Parses a partition A unit in the order its fields depend on one another: the header's first part
 * names the picture parameter set, which names the sequence parameter set, and both are needed to
 * read the rest.
 */
#include "codecs/h264/decoder/partition_a.h"

#include "codecs/h264/support/error.h"
#include "trace/trace.h"

namespace vorn::h264 {

int read_slice_header(H264DecoderObject* pDec, const NALU& nalu, PartitionAHeader& partition)
{
    return Guarded([&] {
        Require(nalu.nal_unit_type == NALU_TYPE_DPA);
        Bitstream bits;
        bits.Load(nalu);
        SliceHeader& header = partition.header;
        // Clears what an earlier unit left. After a failure the header may be partly filled, so
        // use it only on kOk.
        header = SliceHeader{};
        header.nal_unit_type = nalu.nal_unit_type;
        header.nal_ref_idc = nalu.nal_reference_idc;
        header.idr_flag = false; // an IDR picture is never partitioned
        read_first_part_of_slice_header(bits, header);
        const PPS& pps = pDec->pps_table[header.pic_parameter_set_id];
        Require(pps.Valid);
        const SPS& sps = pDec->sps_table[pps.seq_parameter_set_id];
        Require(sps.Valid);
        read_rest_of_slice_header(bits, sps, pps, header);
        // slice_id counts the slices of the picture, which has no more slices than macroblocks.
        partition.slice_id = static_cast<std::uint32_t>(ue_v(bits, kMaxMapUnits - 1));
        // One check after the last read covers all the reads before it.
        Require(!bits.Overrun());
        TraceFormat("\n h264: partition A of slice %u, first_mb_in_slice %u, frame_num %u", partition.slice_id,
                    header.first_mb_in_slice, header.frame_num);
        return kOk;
    });
}

} // namespace vorn::h264
