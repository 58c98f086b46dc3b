/*
 * Creates and frees the decoder object and turns a sequence parameter set unit into an entry of
 * its table. ProcessSPS serves two callers: decoding, which passes no info and accepts fewer
 * profiles, and stream description, which passes info to be filled.
 */
#include "codecs/h264/decoder/decoder_object.h"

#include "trace/trace.h"

namespace vorn::h264 {

namespace {

bool IsDecodable(std::uint32_t profile)
{
    return profile == H264PROFILE_BASELINE || profile == H264PROFILE_MAIN || profile == H264PROFILE_EXTENDED;
}

bool IsDescribable(std::uint32_t profile)
{
    return IsDecodable(profile) || profile == H264PROFILE_HIGH || profile == H264PROFILE_HIGH_10 ||
           profile == H264PROFILE_HIGH_422 || profile == H264PROFILE_HIGH_444;
}

// A set that describes a single macroblock leaves the size to the caller.
void TakeSizeFromDescriptor(const H264OutputDescriptor& descriptor, SPS& sps)
{
    if (sps.pic_width_in_mbs_minus1 != 0 || sps.pic_height_in_map_units_minus1 != 0)
        return;
    const int widthInMbs = descriptor.width / 16;
    // With line doubling the halved rows are rounded up to whole macroblocks: 1080 rows give (540
    // + 15) / 16 = 34, stored as 33. A result below two macroblocks either way leaves the set as
    // it was.
    const int heightInMbs = (descriptor.lineDoublingShift ? descriptor.rows / 2 + 15 : descriptor.rows) / 16;
    if (widthInMbs > 1 && heightInMbs > 1) {
        sps.pic_width_in_mbs_minus1 = widthInMbs - 1;
        sps.pic_height_in_map_units_minus1 = heightInMbs - 1;
    }
}

} // namespace

H264DecoderObject* V264_CreateDecoderObject()
{
    TraceFormat("\nZ264EderuvOvi.V264_CreateDecoderObject() ");
    return new (std::nothrow) H264DecoderObject;
}

void V264_FreeDecoderObject(H264DecoderObject* pDec)
{
    TraceFormat("\nZ264EderuvOvi.V264_FreeDecoderObject() ");
    delete pDec;
}

void MakeSPSavailable(H264DecoderObject* pDec, std::uint32_t id, const SPS& sps)
{
    if (id < kMaxSps)
        pDec->sps_table[id] = sps;
}

int ProcessSPS(H264DecoderObject* pDec, const NALU& nalu, H264StreamInfo* info)
{
    const PartitionPtr partition(AllocPartition(1));
    if (!partition)
        return kOutOfMemory;
    return Guarded([&] {
        Bitstream& bits = *partition[0].bitstream;
        bits.Load(nalu);
        // The profile is only peeked at, since InterpretSPS reads the set again from its first
        // bit.
        const std::uint32_t profile = show_bits(8, bits);
        if (!(info ? IsDescribable(profile) : IsDecodable(profile)))
            return kUnsupportedProfile;

        const auto sps = AllocSPS();
        InterpretSPS(bits, *sps);
        // Described before the descriptor can change the size, so info reports what the stream
        // itself says.
        if (info)
            *info = DescribeStream(*sps);
        if (pDec->descriptor)
            TakeSizeFromDescriptor(*pDec->descriptor, *sps);
        // Stored last, so a set whose parsing fails does not replace the entry already in the
        // table.
        MakeSPSavailable(pDec, sps->seq_parameter_set_id, *sps);
        return kOk;
    });
}

} // namespace vorn::h264
