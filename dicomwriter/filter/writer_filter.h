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

    CDICOMWrtInputPin& Input() { return m_pin; }

private:
    CDICOMWrt& m_writer;
    CDICOMWrtInputPin m_pin;
};

} // namespace vorn
