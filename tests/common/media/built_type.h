#pragma once

#include "common/media/video_type.h"
#include "tests/support/test_graph.h"

namespace vorn::test {

inline CMediaType Built(PixelFormatCode code, LONG width, LONG height, REFGUID formatType = FORMAT_VideoInfo,
                        REFERENCE_TIME frameTime = 40 * kMillisecond)
{
    CMediaType type;
    type.SetFormatType(formatType);
    Check(BuildVideoMediaType(type, GetPixelFormatSubtype(code), width, height, frameTime, code));
    return type;
}

} // namespace vorn::test
