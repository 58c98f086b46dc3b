// The sizes and times in a video format block, whichever its format type. A block that is too short is refused.
#pragma once

#include "common/media/aspect_ratio.h"
#include "dshow/video_format.h"

namespace vorn {

inline constexpr REFERENCE_TIME kUnitsPerSecond = 10'000'000;

struct VideoDimensions {
    LONG width;
    LONG height; // signed, as in the bitmap header
    Ratio aspect;
};

struct VisibleArea {
    SIZE size;
    std::int64_t stride;
    std::int64_t rows;
};

HRESULT GetVideoDimensions(const AM_MEDIA_TYPE& type, VideoDimensions& dimensions);
HRESULT GetPixelAspectRatio(const AM_MEDIA_TYPE& type, Ratio& ratio);
HRESULT GetVisibleSizeAndStride(const AM_MEDIA_TYPE& type, VisibleArea& area);

// The rectangle's size, no larger than the frame; an empty rectangle stands for the whole frame.
SIZE ClipRectSize(const RECT& rect, SIZE frame);
// True when either rectangle selects something else than the whole frame.
bool GetSourceAndTargetRects(const AM_MEDIA_TYPE& type, RECT& source, RECT& target);

// kDefaultFrameTime for a type that carries none.
REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE& type);
HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE& type, REFERENCE_TIME frameTime);
// Frames a second; infinite for a frame time of 0.
double GetFrameRate(const AM_MEDIA_TYPE& type);
// Rounds the frame time of 29.97 frames a second down where it was rounded up, and tells whether it did.
bool FixNtscFrameTime(AM_MEDIA_TYPE& type);

} // namespace vorn
