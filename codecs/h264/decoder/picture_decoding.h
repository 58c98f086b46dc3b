// The life of a picture: its start at the first slice that belongs to it, its macroblocks, and its storing.
#pragma once

#include "codecs/h264/decoder/decoder_object.h"

namespace vorn::h264 {

// Conceals what no slice delivered, deblocks, and stores the picture under way; nothing when none is. kRefused when
// the buffer refused the picture.
int finish_picture(H264DecoderObject& decoder);

// Undoes what a field picture changed of the frame's sizes, and halves the picture counter.
void restore_frame_height(H264DecoderObject& decoder);

// Decodes the slice data of the current slice (the macroblock layer).
int decode_slice_data(H264DecoderObject& decoder);

// Deblocking (8.7): counts a macroblock as decoded and filters the rows that this completes; counts one that is to be
// decoded again as not decoded, so that its row is filtered again once whole; filters what is left of the picture
// once it is finished.
void deblock_behind(H264DecoderObject& decoder, StorablePicture& picture, int address);
void deblock_take_back(H264DecoderObject& decoder, const StorablePicture& picture, int address);
void deblock_rest(H264DecoderObject& decoder, StorablePicture& picture);

} // namespace vorn::h264
