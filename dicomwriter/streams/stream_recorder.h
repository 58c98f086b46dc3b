// Records a multiplexed stream as it comes, into one item of Pixel Data, and describes it from what passes.
#pragma once

#include "dicomwriter/filter/recorder.h"
#include "dicomwriter/streams/description/video_conformance.h"
#include "dicomwriter/streams/negotiation/encoder_negotiation.h"
#include "dicomwriter/streams/parsers/stream_survey.h"

namespace vorn {

class StreamRecorder final : public Recorder {
public:
    StreamRecorder(const RunContext& run, StreamKind kind, IPin& input, EncoderNegotiation& encoders);

    HRESULT Begin() override;
    HRESULT Write(ByteSpan bytes, REFERENCE_TIME duration) override;
    HRESULT Finish() override;
    // The container's headers that come before a stream's first picture are not worth a file when that picture is
    // refused.
    bool HasStored() const override { return m_appended && (SUCCEEDED(m_failure) || m_storedFrames > 0); }

private:
    DataSet Target() const { return m_run.dataSet.Get(); }
    bool BuildDataSet();
    HRESULT AnalyzeStream();
    HRESULT CheckAndAppend(ByteSpan bytes);
    HRESULT CheckHeaders();
    HRESULT DescribeAudioInput();
    HRESULT DescribeAudio(std::span<const AudioFormat> formats, bool besideMpeg2) const;

    RunContext m_run;
    StreamKind m_kind;
    Compatibility m_compatibility;
    IPin& m_input;
    EncoderNegotiation& m_encoders;
    VDicomElement* m_item = nullptr;

    EncoderFindings m_encoderFindings;
    bool m_analysed = false; // the multiplexer's inputs have told what audio there is
    StreamSurvey m_survey;
    std::optional<VideoConformance> m_video; // from the moment there is a data set
    std::size_t m_describedAudioStreams = 0;
    HRESULT m_failure = S_OK;
    bool m_appended = false;
    std::uint64_t m_storedBytes = 0;
    std::uint64_t m_storedFrames = 0; // the survey also counts those of a sample that was refused
};

} // namespace vorn
