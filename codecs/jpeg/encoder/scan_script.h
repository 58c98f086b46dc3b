// The scans in which an image is sent.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

// One scan, or for kProgressive as many as `progressiveDisplay` asks: ten at most, and the best script for a negative
// number. Up to one scan for each component is no progression, which sets kSequentialScans.
std::vector<Scan> JpegSelectScanScript(JpegState& state);

} // namespace vorn::jpeg
