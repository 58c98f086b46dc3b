// From the bytes of a NAL unit to the records that the library reads.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"
#include "tests/codecs/h264/writer/bit_writer.h"

namespace vorn::test {

inline h264::NaluPtr MakeNalu(const Bytes& unit)
{
    h264::NaluPtr nalu(h264::AllocNALU(static_cast<int>(unit.size())));
    h264::FillNALU(*nalu, unit.data(), nalu->max_size);
    h264::NALUtoRBSP(*nalu);
    return nalu;
}

inline h264::Bitstream MakeBitstream(const BitWriter& written)
{
    h264::Bitstream bits;
    bits.Load(*MakeNalu(written.Unit(h264::NALU_TYPE_SEI)));
    return bits;
}

} // namespace vorn::test
