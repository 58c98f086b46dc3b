// The DICOM writer: one COM object that turns all that arrives between a start and a stop of the graph into one file.
//
// Locks, outermost first: the filter lock (state changes, held by the application's thread), the pin's receive lock
// (held by the streaming thread), the data set's lock. The settings have a lock of their own that is never held for
// long.
#pragma once

#include "dicomwriter/automation/writer_automation.h"
#include "dicomwriter/filter/recorder.h"
#include "dicomwriter/filter/writer_filter.h"
#include "dicomwriter/streams/negotiation/encoder_negotiation.h"

#include <memory>

namespace vorn {

class CDICOMWrt final : public Implements<CUnknown, IFileSinkFilter, ISpecifyPropertyPages>, private AutomationHost {
public:
    explicit CDICOMWrt(IUnknown* outer = nullptr);
    ~CDICOMWrt() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // For the filter and the pin, under the filter lock.
    HRESULT CompleteConnection();
    HRESULT CheckOutput();
    HRESULT BeginStreaming();
    void EndStreaming();

    // For the pin, under the receive lock.
    HRESULT ProcessSample(ByteSpan bytes, REFERENCE_TIME duration);

private:
    struct Run {
        WriterSettings settings;
        std::unique_ptr<Recorder> recorder;
    };

    IBaseFilter& Filter() override { return m_filter; }
    IPin& InputPin() override { return m_filter.Input(); }
    bool IsStreaming() override { return m_streaming; }
    LONG_PTR DataSetHandle() override;
    HRESULT HandOverDataSet(LONG_PTR dataSet, LONG_PTR pixelData, bool saveOnStop, bool copy) override;
    HRESULT LockDataSet(int lock) override { return m_dataSet.Lock(lock); }
    long RasterVersion() override { return m_loader.GetRasterVersion(); }

    HRESULT StartStreaming(Run& run);
    HRESULT RenewDataSet();
    HRESULT Save(const Run& run);

    CLoader m_loader;
    SharedSettings m_settings;
    CurrentDataSet m_dataSet{m_loader};
    Identifiers m_identifiers;

    CCritSec m_filterLock;
    CDICOMWrtFilter m_filter{*this, m_filterLock};
    WriterAutomation m_automation{*GetOwner(), *this, m_settings};
    EncoderNegotiation m_encoders{*GetOwner()};

    // Made and ended under the filter lock, while no sample can arrive.
    std::unique_ptr<Run> m_run;
    std::atomic<bool> m_streaming = false;
};

} // namespace vorn
