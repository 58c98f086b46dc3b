// The sending end of a connection: it finds a media type and an allocator, and delivers samples.
#pragma once

#include "dshow/pin.h"

namespace vorn {

class CBaseOutputPin : public CBasePin, public AbortCarrier {
public:
    CBaseOutputPin(CBaseFilter& filter, std::wstring name);

    STDMETHODIMP Connect(IPin* peer, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    HRESULT Active() override;
    HRESULT Inactive() override;

    // Waits for a free buffer; fails once the filter stops.
    HRESULT GetDeliveryBuffer(ComPtr<IMediaSample>& sample);
    HRESULT Deliver(IMediaSample& sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    // Raises the number and the size of the buffers from what the input pin asks for to what this pin needs.
    virtual void DecideBufferSize(ALLOCATOR_PROPERTIES& properties) = 0;

    HRESULT CheckConnect(IPin& peer) override;
    HRESULT CompleteConnect(IPin& peer) override;
    HRESULT BreakConnect() override;

private:
    HRESULT AgreeMediaType(IPin& peer, const CMediaType& wanted);
    HRESULT Handshake(IPin& peer) override;
    HRESULT AgreeAllocator(const ALLOCATOR_PROPERTIES& wanted);
    void ReportAbort(HRESULT hr) override;

    ComPtr<IMemInputPin> m_input;
    ComPtr<IMemAllocator> m_allocator;
};

} // namespace vorn
