// The writer's one pin. It decides which types connect, and holds samples back until the graph runs.
#pragma once

#include "dicomwriter/filter/pass_through.h"
#include "dshow/input_pin.h"
#include "trace/system/handles.h"

namespace vorn {

class CDICOMWrt;

class CDICOMWrtInputPin : public CRenderedInputPin {
public:
    CDICOMWrtInputPin(CDICOMWrt& writer, CBaseFilter& filter);

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT Active() override;
    HRESULT Run() override;
    HRESULT Inactive() override;

    // No sample is under way while this is held.
    CCritSec& ReceiveLock() { return m_receiveLock; }

    CMuxPosPassThru& PassThrough() { return m_passThrough; }

protected:
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT CompleteConnect(IPin& peer) override;

private:
    HRESULT ProcessSample(IMediaSample& sample);

    CDICOMWrt& m_writer;
    CMuxPosPassThru m_passThrough;
    CCritSec m_receiveLock;

    // Either lets a waiting sample go on.
    UniqueHandle m_receiveEvent;
    UniqueHandle m_flushEvent;
};

} // namespace vorn
