// Tests a stream's video against DICOM's transfer syntaxes, and writes its size and rate into the data set.
#pragma once

#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/streams/compatibility.h"
#include "dicomwriter/streams/description/h264_rules.h"
#include "dicomwriter/streams/frame_timing.h"
#include "dicomwriter/streams/parsers/video/mpeg_video_scanner.h"

namespace vorn {

// The size and the rate are each settled once, by whichever source tells them first. The checks answer
// VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE for a mismatch that is not ignored, and E_FAIL when a value is refused.
class VideoConformance {
public:
    VideoConformance(const DataSet& dataSet, Compatibility compatibility)
        : m_dataSet(dataSet), m_compatibility(compatibility)
    {}

    // The encoder's word holds over the stream's headers.
    HRESULT TakeEncoderTiming(const FrameTiming& timing);

    // VFW_E_TYPE_NOT_ACCEPTED for a sequence header that cannot be read.
    HRESULT CheckMpeg2Sample(const CMpegVideoScanner& scanner);
    HRESULT CheckH264Sample(const h264::H264StreamInfo& info);
    HRESULT CheckH264MediaType(const CMediaType& type);

    bool IsSizeSettled() const { return m_sizeSettled; }
    // The pixels of a picture, once the size is settled; else 0.
    std::int64_t PictureArea() const { return m_pictureArea; }
    bool IsSettled() const { return m_sizeSettled && m_rateSettled; }

private:
    HRESULT CheckH264Size(const H264Video& video);
    HRESULT CheckH264StreamRate(const h264::H264StreamInfo& info);
    HRESULT CheckH264MediaTypeRate(const CMediaType& type, std::uint8_t profile);
    HRESULT SettleSize(std::int64_t width, std::int64_t height, bool fits, const wchar_t* transferSyntax);
    HRESULT SettleRate(std::optional<FrameTiming> timing);

    DataSet m_dataSet;
    Compatibility m_compatibility;
    bool m_sizeSettled = false;
    std::int64_t m_pictureArea = 0;
    bool m_rateSettled = false;
};

} // namespace vorn
