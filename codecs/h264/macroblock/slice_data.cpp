#include "codecs/h264/decoder/picture_decoding.h"

#include "codecs/h264/support/error.h"

namespace vorn::h264 {

// The macroblock layer comes with the entropy decoders; until then every slice is refused, and its macroblocks are
// concealed.
int decode_slice_data(H264DecoderObject& /*decoder*/)
{
    return kRefused;
}

void deblock_picture(H264DecoderObject& /*decoder*/) {}

} // namespace vorn::h264
