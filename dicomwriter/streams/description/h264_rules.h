// Which H.264 video DICOM's two transfer syntaxes take (PS3.5, 8.2.7).
#pragma once

#include "codecs/h264/stream_info.h"
#include "dicomwriter/streams/frame_timing.h"
#include "dshow/media_type.h"

#include <optional>

namespace vorn {

struct H264Video {
    static H264Video Of(const h264::H264StreamInfo& info);
    // The size is 0 when the type has no bitmap header.
    static H264Video Of(const CMediaType& type, std::uint8_t profile);

    bool HasDicomProfile() const;

    // Nothing when the profile or the rate does not fit.
    std::optional<FrameTiming> Timing() const;

    unsigned profile;
    std::int64_t width;
    std::int64_t height;
    double rate;
    bool isBdCompatible;
};

// `frameTime`, unless null, receives that of the matching Blu-ray format. A media type does not tell whether its video
// is interlaced, so that is not tested for it.
bool IsBdCompatibleStreamInfo(const h264::H264StreamInfo& info, double* frameTime);
bool IsBdCompatibleMediaType(const CMediaType& type, std::uint8_t profile, double* frameTime);

} // namespace vorn
