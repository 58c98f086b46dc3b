#include "dicomwriter/streams/stream_recorder.h"

#include "dicomwriter/binder/library_result.h"
#include "dicomwriter/dataset/pixel_module.h"
#include "dicomwriter/streams/description/audio_description.h"
#include "dicomwriter/streams/description/stream_data_set.h"
#include "dicomwriter/streams/negotiation/multiplexer.h"
#include "trace/trace.h"

#include <vfwmsgs.h>

#include <limits>

namespace vorn {
namespace {

// What Rows and Columns say until the stream has told better.
constexpr int kUnknownSize = 20;

} // namespace

StreamRecorder::StreamRecorder(const RunContext& run, StreamKind kind, IPin& input, EncoderNegotiation& encoders)
    : m_run(run),
      m_kind(kind),
      m_compatibility(run.settings.mpeg2Compatibility),
      m_input(input),
      m_encoders(encoders),
      m_survey(kind)
{}

HRESULT StreamRecorder::Begin()
{
    if (!BuildDataSet()) {
        TraceFormat("Load DICOM DS failed");
        return E_FAIL;
    }
    m_video.emplace(Target(), m_compatibility);
    RETURN_IF_FAILED(m_encoders.CheckEncoders(m_kind, m_compatibility, m_encoderFindings));
    if (m_encoderFindings.timing)
        RETURN_IF_FAILED(m_video->TakeEncoderTiming(*m_encoderFindings.timing));

    // Where the multiplexer tells nothing useful, the stream's own headers will. An ISO file's may come only at its
    // end, so what it must not carry is refused now.
    const HRESULT analysis = AnalyzeStream();
    m_analysed = analysis == S_OK;
    return m_kind == StreamKind::Iso && analysis == VFW_E_TYPE_NOT_ACCEPTED ? analysis : S_OK;
}

HRESULT StreamRecorder::Write(ByteSpan bytes, REFERENCE_TIME /*duration*/)
{
    // A flush lets samples through again, but a stream cannot go on behind a gap.
    RETURN_IF_FAILED(m_failure);
    m_storedFrames = m_survey.FrameCount();
    m_survey.Scan(bytes);
    m_failure = CheckAndAppend(bytes);
    return m_failure;
}

HRESULT StreamRecorder::Finish()
{
    HRESULT result = S_OK;
    if (SUCCEEDED(m_failure)) {
        m_survey.Finish();
        m_storedFrames = m_survey.FrameCount();
        result = CheckHeaders();
    }
    const auto frames = std::int32_t(std::min<std::uint64_t>(m_storedFrames, std::numeric_limits<std::int32_t>::max()));
    // A picture counts as the three samples of a pixel that it is shown as; the stream's audio and container bytes
    // make the ratio an approximation, as the attribute allows.
    constexpr std::uint64_t kSamplesPerPixel = 3;
    const std::uint64_t uncompressed = std::uint64_t(m_video->PictureArea()) * kSamplesPerPixel * m_storedFrames;
    if (!Target().Set(tag::NumberOfFrames, frames) ||
        !DescribeLossyCompression(Target(), m_kind == StreamKind::Program ? L"ISO_13818_2" : L"ISO_14496_10",
                                  uncompressed, m_storedBytes))
        return VXMM_E_DICOM_SAVE_FAILED;
    RETURN_IF_FAILED(result);
    return m_video->IsSizeSettled() ? S_OK : MismatchResult(m_compatibility);
}

bool StreamRecorder::BuildDataSet()
{
    const WriterSettings& settings = m_run.settings;
    const bool loaded = m_run.dataSet.IsExternal() ||
                        ((settings.templateFileName.empty() ? LoadTemplateResource(Target(), settings.dicomClass)
                                                            : Target().Load(settings.templateFileName)) &&
                         m_run.identifiers.RenewInstanceUid(Target()));
    if (loaded && m_run.identifiers.FillMissingUids(Target()))
        m_item = SetupStreamDataSet(Target(), m_kind, kUnknownSize, kUnknownSize, k30Frames.frameTime);
    return m_item != nullptr;
}

HRESULT StreamRecorder::AnalyzeStream()
{
    MultiplexerInputs inputs;
    RETURN_IF_FAILED(InspectMultiplexer(m_input, m_kind, inputs));
    if (m_kind == StreamKind::Iso && inputs.h264Video)
        RETURN_IF_FAILED(m_video->CheckH264MediaType(*inputs.h264Video));
    return inputs.audio.empty() ? S_OK : DescribeAudio(inputs.audio, inputs.hasMpeg2Video);
}

HRESULT StreamRecorder::CheckAndAppend(ByteSpan bytes)
{
    // The sample that holds an ISO file's headers also holds its index, and refusing that would lose all the rest.
    if (m_kind != StreamKind::Iso)
        RETURN_IF_FAILED(CheckHeaders());

    // The library refuses, whole, what would pass the item's 32-bit length.
    const DataSet dataSet = Target();
    const HRESULT appended = LibraryResult([&] {
        return dataSet.Library().V_DicomInsertBinaryValue(dataSet.Handle(), m_item, bytes.data(), V_DICOM_AT_END,
                                                          std::uint32_t(bytes.size())) != 0;
    });
    if (SUCCEEDED(appended)) {
        m_appended = true;
        m_storedBytes += bytes.size();
    }
    return appended;
}

HRESULT StreamRecorder::CheckHeaders()
{
    if (m_kind == StreamKind::Program)
        RETURN_IF_FAILED(m_video->CheckMpeg2Sample(m_survey.Mpeg2Video()));
    else if (const auto info = m_video->IsSettled() ? std::nullopt : m_survey.H264Description())
        RETURN_IF_FAILED(m_video->CheckH264Sample(*info));
    return m_analysed ? S_OK : DescribeAudioInput();
}

HRESULT StreamRecorder::DescribeAudioInput()
{
    const AudioSurvey& audio = m_survey.Audio();
    if (audio.Formats().size() == m_describedAudioStreams)
        return S_OK;
    if (audio.HasLowSamplingFrequency())
        RETURN_IF_FAILED(MismatchResult(m_compatibility));
    m_describedAudioStreams = audio.Formats().size();
    // Other audio that does not fit goes undescribed, which is no reason to lose the video.
    DescribeAudio(audio.Formats(), m_kind == StreamKind::Program);
    return S_OK;
}

HRESULT StreamRecorder::DescribeAudio(std::span<const AudioFormat> formats, bool besideMpeg2) const
{
    return besideMpeg2 ? DescribeMpeg2StreamAudio(Target(), formats)
                       : DescribeH264StreamAudio(Target(), formats, m_compatibility, m_encoderFindings.audioSettled);
}

} // namespace vorn
