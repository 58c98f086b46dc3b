// The life of a picture: its start at the first slice that belongs to it, its macroblocks, and its storing.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

// Conceals what no slice delivered, deblocks, and stores the picture under way; nothing when none is.
void finish_picture(H264DecoderObject& decoder);

// Decodes the slice data of the current slice (the macroblock layer).
int decode_slice_data(H264DecoderObject& decoder);

// Deblocks the finished picture (8.7).
void deblock_picture(H264DecoderObject& decoder, StorablePicture& picture);

} // namespace vorn::h264
