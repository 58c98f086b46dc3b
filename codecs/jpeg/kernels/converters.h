// The choice of the kernel that converts between the caller's pixels and the blocks of an MCU.
#pragma once

#include "codecs/jpeg/kernels/kernels.h"

namespace vorn::jpeg {

// Fails with kBadBitsPerPixel when the sampling set cannot be made from such pixels.
RowsToBlocks JpegSelectEncodeConverter(const JpegState& state);

BlocksToRows JpegSelectDecodeConverter(const JpegState& state);

} // namespace vorn::jpeg
