// The plain forms of the kernels, and the choice of the fastest table.
#include "codecs/h264/kernels/kernels.h"

namespace vorn::h264 {

const H264Kernels kPlainH264Kernels = {
    inverse_transform_4x4_plain,
    interpolate_luma_plain,
    filter_luma_edge_plain,
    filter_chroma_edge_plain,
};

const H264Kernels& chosen_kernels()
{
    static const H264Kernels& chosen = kPlainH264Kernels;
    return chosen;
}

} // namespace vorn::h264
