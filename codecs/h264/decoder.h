// The H.264 decoder's entry points. A caller makes a decoder object (stream_info.h), starts it, and hands over the NAL
// units of a stream in decoding order, each after NALUtoRBSP: slices (types 1 and 5) through start_slice and, when
// that gives kOk, V264_ProcessNaluSlice; all other units through V264_ProcessNalu. After each unit it takes frames
// with V264_OutputNextFrame until that gives 0; after V264_EndDecoder, the last ones likewise.
#pragma once

#include "codecs/h264/output.h"
#include "codecs/h264/stream_info.h"

namespace vorn::h264 {

inline constexpr int kTooManyCommands = -12;
inline constexpr int kSizeMismatch = -4;

struct Bitstream;

int V264_StartDecoder(H264DecoderObject* pDec);

// Reads the slice header and activates its parameter sets. `codingType` gets 1 (I), 2 (P, SP) or 3 (B), and
// `startsPicture` whether first_mb_in_slice is 0; either may be null. kRefused for a header that cannot be read or
// used, and for one that begins inside an unfinished picture and disagrees with it in what the slices of a picture
// share: its macroblocks are then hidden with the picture's other missing ones.
int start_slice(H264DecoderObject* pDec, const NALU& nalu, std::uint32_t* codingType, int* startsPicture);
// Decodes the slice that start_slice read. kRefused for a damaged slice, and for a finished reference picture that
// repeats the frame_num of a short-term reference held, which is then not stored.
int V264_ProcessNaluSlice(H264DecoderObject* pDec);
int V264_ProcessNalu(H264DecoderObject* pDec, const NALU& nalu);

// Writes the next frame in output order into the descriptor's planes: 0 when none is ready (or when there is no
// descriptor, and the frame waits), the bytes written, or kSizeMismatch. The descriptor is kept until the next call.
int V264_OutputNextFrame(H264DecoderObject* pDec, H264OutputDescriptor* descriptor);

// The caller's frame information for the next pictures, and that of the next frame to be output (null when none).
void V264_GetOutputPicture(H264DecoderObject* pDec, H264FrameInfo** status, const H264FrameInfo** picture);
std::uint32_t V264_GetStatusFlags(const H264DecoderObject* pDec);
int V264_SetFrameFlags(H264DecoderObject* pDec, int skip, int noCopy);

// Finishes what is under way and releases every frame that waits, for V264_OutputNextFrame.
int V264_EndDecoder(H264DecoderObject* pDec);
int V264_StopDecoder(H264DecoderObject* pDec);

// Whether the slice payload (after its one-byte header) has first_mb_in_slice 0.
int V264_SliceStartsPicture(Bitstream& bits, const std::uint8_t* payload, int length);

// Describes the first SPS of an Annex B buffer: 0, 2 (none, or refused), 7 (no start code after it), or
// kSpsOutOfMemory.
inline constexpr std::uint32_t kSpsOutOfMemory = 0x8007000E;
std::uint32_t V264_GetSpsInfoFromBuffer(H264StreamInfo* info, const std::uint8_t* buffer, int length);
const std::uint8_t* FindNextStartCode(const std::uint8_t* buffer, int length);
const std::uint8_t* FindTrailingStartCodePrefix(const std::uint8_t* buffer, int length);

// The size of the next frame to be output, and its crop window from its sequence parameter set.
struct OutputFrameGeometry {
    int width = 0;
    int height = 0;
    int crop_left = 0;
    int crop_top = 0;
    int crop_width = 0;
    int crop_height = 0;
};
bool PeekOutputFrame(const H264DecoderObject* pDec, OutputFrameGeometry* geometry);

} // namespace vorn::h264
