#include "dshow/source_pin.h"

#include "dshow/apartment.h"

namespace vorn {

CSourceStream::CSourceStream(CBaseFilter& filter, CMediaType type, LONG bufferSize)
    : CBaseOutputPin(filter, L"Output"), m_offer(std::move(type)), m_bufferSize(bufferSize)
{}

void CSourceStream::DecideBufferSize(ALLOCATOR_PROPERTIES& properties)
{
    // A renderer may keep one sample while the next is filled.
    properties.cBuffers = std::max<LONG>(properties.cBuffers, 2);
    properties.cbBuffer = std::max(properties.cbBuffer, m_bufferSize);
}

HRESULT CSourceStream::Active()
{
    RETURN_IF_FAILED(CBaseOutputPin::Active());
    m_thread = std::jthread([this] {
        const ComApartment apartment(COINIT_MULTITHREADED);
        OnStreamEnd(OnError(PushSamples()));
    });
    return S_OK;
}

HRESULT CSourceStream::Inactive()
{
    // Without buffers the thread ends. It cannot be stuck in Receive, since the graph stops downstream filters first.
    const HRESULT hr = CBaseOutputPin::Inactive();
    m_thread = {};
    return hr;
}

HRESULT CSourceStream::PushSamples()
{
    DeliverNewSegment(0, MAXLONGLONG, 1.0);
    for (size_t index = 0;; ++index) {
        ComPtr<IMediaSample> sample;
        RETURN_IF_FAILED(GetDeliveryBuffer(sample));
        const HRESULT filled = ComGuard([&] { return FillBuffer(index, *sample); });
        if (filled != S_OK)
            return FAILED(filled) ? SetAbortedByThisFilter(filled) : S_OK;
        if (const HRESULT delivered = Deliver(*sample); delivered != S_OK)
            return SetAbortedByDownstream(delivered);
    }
}

void CSourceStream::OnStreamEnd(HRESULT hr)
{
    if (hr == S_OK)
        DeliverEndOfStream();
}

} // namespace vorn
