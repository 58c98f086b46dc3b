// The writer's run: its start, its samples, and its end with the save.
#include "dicomwriter/filter/output_file.h"
#include "dicomwriter/filter/reports.h"
#include "dicomwriter/filter/video_recorder.h"
#include "dicomwriter/filter/writer.h"
#include "dicomwriter/streams/stream_recorder.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {

HRESULT CDICOMWrt::CompleteConnection()
{
    const std::optional<StreamKind> kind = ConnectedStream();
    if (!kind)
        return S_OK;
    RETURN_IF_FAILED(m_encoders.Negotiate(*kind, m_settings.Snapshot().mpeg2Compatibility));
    m_settings.With([](WriterSettings& settings) {
        if (std::ranges::count(kStreamClasses, settings.dicomClass) == 0)
            settings.dicomClass = SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE;
    });
    return S_OK;
}

HRESULT CDICOMWrt::CheckOutput()
{
    const WriterSettings settings = m_run ? m_run->settings : m_settings.Snapshot();
    if (!m_dataSet.SavesOnStop() || IsOutputWritable(settings))
        return S_OK;

    const std::optional<std::wstring> substitute = OfferTemporaryOutput(settings.outputFileName);
    if (!substitute)
        return E_FAIL;
    m_settings.With([&](WriterSettings& shared) { shared.outputFileName = *substitute; });
    if (m_run)
        m_run->settings.outputFileName = *substitute;
    return S_OK;
}

HRESULT CDICOMWrt::BeginStreaming()
{
    if (m_run)
        return S_OK;

    auto run = std::make_unique<Run>(Run{m_settings.Snapshot(), nullptr});
    if (const std::optional<StreamKind> kind = ConnectedStream())
        RETURN_IF_FAILED(m_encoders.RetryNegotiation(*kind, run->settings.mpeg2Compatibility));
    if (const HRESULT hr = StartStreaming(*run); FAILED(hr)) {
        ShowError(L"Error starting the stream");
        return hr;
    }
    RETURN_IF_FAILED(RenewDataSet());
    RETURN_IF_FAILED(run->recorder->Begin());

    m_dataSet.MarkReady();
    m_run = std::move(run);
    m_streaming = true;
    return S_OK;
}

// Gives the run the recorder for its input.
HRESULT CDICOMWrt::StartStreaming(Run& run)
{
    TraceFormat("\n+ CDICOMWrt.StartStreaming");
    std::optional<InputFormat> input = ConnectedInput();
    if (!input)
        return VFW_E_NOT_CONNECTED;
    const RunContext context{run.settings, m_dataSet, m_identifiers};

    if (const auto* kind = std::get_if<StreamKind>(&*input)) {
        run.recorder = std::make_unique<StreamRecorder>(context, *kind, InputPin(), m_encoders);
        TraceFormat("\n- CDICOMWrt.StartStreaming (1)");
        return S_OK;
    }

    auto recorder = std::make_unique<VideoRecorder>(context, std::get<VideoFormat>(std::move(*input)));
    RETURN_IF_FAILED(recorder->StartStreaming(run.settings.codec));
    m_settings.With([&](WriterSettings& shared) { shared.codec = run.settings.codec; });
    run.recorder = std::move(recorder);
    return S_OK;
}

HRESULT CDICOMWrt::RenewDataSet()
{
    if (m_dataSet.Renew())
        return S_OK;
    if (m_loader.V_DicomCreateDS.IsBound()) {
        ShowError(L"Error no enough memory");
        return E_OUTOFMEMORY;
    }
    ShowError(L"One or more raster VORNSUITE modules are missing");
    return VXMM_E_DICOM_MODULE_MISSING;
}

HRESULT CDICOMWrt::ProcessSample(ByteSpan bytes, REFERENCE_TIME duration)
{
    return m_dataSet.UnlessLocked([&] { return m_run->recorder->Write(bytes, duration); });
}

void CDICOMWrt::EndStreaming()
{
    const std::unique_ptr<Run> run = std::move(m_run);
    if (!run)
        return;

    const HRESULT finished = ComGuard([&] { return run->recorder->Finish(); });
    if (FAILED(finished))
        m_filter.NotifyGraphOfError(finished);
    const HRESULT saved = ComGuard([&] { return Save(*run); });
    m_streaming = false;
    // That nothing came of a run which failed before its first frame is told by that failure.
    if (saved == VXMM_E_DICOM_NO_FRAMES)
        m_filter.NotifyGraphOfError(saved);
    else if (FAILED(saved))
        m_filter.NotifyGraphOfSaveError(saved);
}

// A data set that could not be saved is kept, so that the application can still save it elsewhere. One of the writer's
// own that holds nothing of the run is not saved at all: no reader takes a file without pixels, and it would have
// replaced what the output held. What the application handed over is its own to judge.
HRESULT CDICOMWrt::Save(const Run& run)
{
    if (!m_dataSet.SavesOnStop())
        return S_OK;
    const bool stored = m_dataSet.IsExternal() || run.recorder->HasStored();
    if (stored)
        RETURN_IF_FAILED(SaveRecording(m_dataSet.Get(), run.settings));
    m_dataSet.ReleaseSaved();
    return stored ? S_OK : VXMM_E_DICOM_NO_FRAMES;
}

} // namespace vorn
