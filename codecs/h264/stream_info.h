// The first layer of the H.264 library: NAL units, and what a sequence parameter set tells about its stream.
#pragma once

#include <cstdint>
#include <memory>

namespace vorn::h264 {

inline constexpr int kOk = 1;
inline constexpr int kOutOfMemory = -2;
inline constexpr int kUnsupportedProfile = -3;
inline constexpr int kRefused = -10; // the unit is damaged, or uses a tool that the library lacks

// nal_unit_type (H.264, table 7-1).
enum NaluType : int {
    NALU_TYPE_SLICE = 1,
    NALU_TYPE_DPA = 2,
    NALU_TYPE_DPB = 3,
    NALU_TYPE_DPC = 4,
    NALU_TYPE_IDR = 5,
    NALU_TYPE_SEI = 6,
    NALU_TYPE_SPS = 7,
    NALU_TYPE_PPS = 8,
    NALU_TYPE_AUD = 9,
    NALU_TYPE_EOSEQ = 10,
    NALU_TYPE_EOSTREAM = 11,
    NALU_TYPE_FILL = 12,
    NALU_TYPE_SUBSET_SPS = 15,
};

struct NALU {
    int startcodeprefix_len = 0;
    int len = 0; // with the one-byte header
    int max_size = 0;
    int nal_unit_type = 0;
    int nal_reference_idc = 0;
    int forbidden_bit = 0;
    std::unique_ptr<std::uint8_t[]> buf;
};

struct H264StreamInfo {
    std::int32_t width = 0; // after cropping
    std::int32_t height = 0;
    double frameRate = 0;
    std::uint32_t sarPresent = 0;
    std::uint32_t sar_width = 0;
    std::uint32_t sar_height = 0;
    std::uint32_t interlaced = 0;
    std::uint32_t valid = 0;
    std::uint32_t profile_idc = 0;
    std::uint32_t level_idc = 0;
};

// All the state of one decoder. One thread at a time may use it.
struct H264DecoderObject;

// The makers return null when memory runs out; the others accept null.
H264DecoderObject* V264_CreateDecoderObject();
void V264_FreeDecoderObject(H264DecoderObject* pDec);
NALU* AllocNALU(int size);
void FreeNALU(NALU* nalu);

struct Free {
    void operator()(H264DecoderObject* pDec) const { V264_FreeDecoderObject(pDec); }
    void operator()(NALU* nalu) const { FreeNALU(nalu); }
};
using DecoderPtr = std::unique_ptr<H264DecoderObject, Free>;
using NaluPtr = std::unique_ptr<NALU, Free>;

// Copies a unit, header byte first, into the record and takes the header apart. False when it is empty or too long.
bool FillNALU(NALU& nalu, const std::uint8_t* unit, int length);

// Removes the emulation-prevention bytes behind the header.
void NALUtoRBSP(NALU& nalu);

// Removes the emulation-prevention bytes from buffer[begin, end), and returns the new end.
int EBSPtoRBSP(std::uint8_t* buffer, int end, int begin);

// The length up to and including the last byte that is not zero.
int RBSPtoSODB(const std::uint8_t* buffer, int length);

// Reads a sequence parameter set that has been through NALUtoRBSP, and stores it in the decoder. With `info` the set is
// also described there, and the High profiles are accepted too. A failure leaves both as they were.
int ProcessSPS(H264DecoderObject* pDec, const NALU& nalu, H264StreamInfo* info);

} // namespace vorn::h264
