// MBAFF streams that x264 makes of the footage, interlaced so that each field shows another moment: x264 then codes
// some pairs as frames and some as fields.
#pragma once

#include "tests/support/files.h"

#include <string>

namespace vorn::test {

Bytes EncodeInterlaced(const std::string& x264Options, int width, int height, int frames);

} // namespace vorn::test
