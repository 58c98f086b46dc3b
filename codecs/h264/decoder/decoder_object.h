// The decoder object: everything that the library keeps between calls.
#pragma once

#include "codecs/h264/headers/sps.h"
#include "codecs/h264/output.h"

namespace vorn::h264 {

struct H264DecoderObject {
    std::array<SPS, kMaxSps> sps_table;
    H264OutputDescriptor* descriptor = nullptr; // the last one given
};

// A set whose id lies beyond the table is dropped.
void MakeSPSavailable(H264DecoderObject* pDec, std::uint32_t id, const SPS& sps);

} // namespace vorn::h264
