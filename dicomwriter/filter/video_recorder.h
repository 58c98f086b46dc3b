// Records video: each sample becomes one frame of the data set.
#pragma once

#include "dicomwriter/compression/frame_encoder.h"
#include "dicomwriter/dataset/pixel_module.h"
#include "dicomwriter/filter/recorder.h"

namespace vorn {

class VideoRecorder : public Recorder {
public:
    VideoRecorder(const RunContext& run, VideoFormat video);

    // Chooses the mode and starts the compressor, either of which may adjust the settings.
    HRESULT StartStreaming(MQZRCodecSettings& codec);

    HRESULT Begin() override;
    HRESULT Write(ByteSpan bytes, REFERENCE_TIME duration) override;
    HRESULT Finish() override;
    bool HasStored() const override { return m_frames > 0; }

private:
    DataSet Target() const { return m_run.dataSet.Get(); }

    HRESULT Describe();
    void BelieveJpegHeaders(ByteSpan bytes);
    HRESULT InsertFrame(ByteSpan frame);
    HRESULT InsertFragment(ByteSpan frame);

    RunContext m_run;
    VideoFormat m_video;
    SampleFormat m_samples;
    CompressionMode m_mode = CompressionMode::Uncompressed;
    std::unique_ptr<FrameEncoder> m_encoder;
    VDicomElement* m_pixelData = nullptr; // null until the data set describes this run
    std::int32_t m_frames = 0;
    std::uint64_t m_storedBytes = 0;
};

} // namespace vorn
