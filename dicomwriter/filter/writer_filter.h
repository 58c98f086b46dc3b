// The part of the writer that the graph sees. Its state changes start and end the recording.
#pragma once

#include "dicomwriter/filter/input_pin.h"

namespace vorn {

class CDICOMWrtFilter : public CBaseFilter {
public:
    CDICOMWrtFilter(CDICOMWrt& writer, CCritSec& lock);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // Tells the graph of a run's first failure alone. What fails after it mostly follows from it (a stream refused
    // in the middle never learns its size), and a second event would stand for a second cause.
    HRESULT NotifyGraphOfError(HRESULT hr) override;

    // A save that fails is a cause of its own, whatever failed before it: without this event the application would
    // take the output for the recording, which is kept elsewhere or not at all.
    void NotifyGraphOfSaveError(HRESULT hr);

    CDICOMWrtInputPin& Input() { return m_pin; }

private:
    CDICOMWrt& m_writer;
    CDICOMWrtInputPin m_pin;
    std::atomic<bool> m_runHasFailed = false;
};

} // namespace vorn
