// Input pins: the receiving end of a connection, and the kind that ends a stream and tells the graph so.
#pragma once

#include "dshow/pin.h"

namespace vorn {

class CBaseInputPin : public Implements<CBasePin, IMemInputPin> {
public:
    CBaseInputPin(CBaseFilter& filter, std::wstring name);

    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EndOfStream() override { return CheckStreaming(); }
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Only checks the sample: an override goes on when this answers S_OK. A sample that announces a new type which
    // CheckMediaType refuses aborts the stream.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

    HRESULT Inactive() override;

    // S_OK while samples are welcome, S_FALSE during a flush, else the reason why they are not.
    HRESULT CheckStreaming() const;
    // Refuses samples until the next flush or stop, raises EC_ERRORABORT the first time, and returns `hr`.
    HRESULT AbortStreaming(HRESULT hr);

protected:
    HRESULT BreakConnect() override;

private:
    HRESULT CheckTypeChange(IMediaSample& sample);

    ComPtr<IMemAllocator> m_allocator;
    std::atomic<bool> m_flushing = false;
    std::atomic<bool> m_runTimeError = false;
};

// Raises EC_COMPLETE when the stream has ended and the filter runs, whichever comes last.
class CRenderedInputPin : public CBaseInputPin {
public:
    using CBaseInputPin::CBaseInputPin;

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;

    HRESULT Active() override;
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Inactive() override;

private:
    enum Condition : unsigned {
        kEnded = 1,
        kRunning = 2,
    };

    void Meet(Condition condition);

    std::atomic<unsigned> m_conditions = 0;
};

} // namespace vorn
