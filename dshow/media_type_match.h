// The comparisons behind CMediaType's equality and MatchesPartial. A short or missing block is unequal.
#pragma once

#include "dshow/video_format.h"

namespace vorn {

bool FormatBlocksEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);

// True when both blocks describe the same pictures at the same rate, whatever their format types.
bool VideoFormatsEquivalent(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);

// An empty rectangle stands for the whole frame.
bool RectsEquivalent(const RECT& a, const RECT& b, const BITMAPINFOHEADER& header);

} // namespace vorn
