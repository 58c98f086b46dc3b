#include "dshow/output_pin.h"

#include "dshow/enumerators.h"
#include "trace/trace.h"

namespace vorn {

CBaseOutputPin::CBaseOutputPin(CBaseFilter& filter, std::wstring name)
    : CBasePin(filter, std::move(name), PINDIR_OUTPUT)
{}

STDMETHODIMP CBaseOutputPin::Connect(IPin* peer, const AM_MEDIA_TYPE* type)
{
    if (!peer)
        return E_POINTER;
    const CAutoLock lock(Filter().FilterLock());
    RETURN_IF_FAILED(CheckFreeToConnect());
    return ComGuard([&] { return AgreeMediaType(*peer, type ? CMediaType(*type) : CMediaType()); });
}

HRESULT CBaseOutputPin::AgreeMediaType(IPin& peer, const CMediaType& wanted)
{
    if (!wanted.IsPartiallySpecified())
        return AttemptConnection(peer, wanted);

    // Of the failures, the first that says more than "not this type" is the one to report.
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (IPin* proposer : {&peer, static_cast<IPin*>(this)}) {
        for (const CMediaType& type : MediaTypesOf(*proposer)) {
            const HRESULT hr = type.MatchesPartial(wanted) ? AttemptConnection(peer, type) : VFW_E_TYPE_NOT_ACCEPTED;
            if (SUCCEEDED(hr))
                return hr;
            if (failure == VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED)
                failure = hr;
        }
    }
    return failure;
}

HRESULT CBaseOutputPin::CheckConnect(IPin& peer)
{
    RETURN_IF_FAILED(CBasePin::CheckConnect(peer));
    return peer.QueryInterface(IID_PPV_ARGS(&m_input));
}

HRESULT CBaseOutputPin::Handshake(IPin& peer)
{
    RETURN_IF_FAILED(peer.ReceiveConnection(this, &CurrentMediaType()));
    const HRESULT hr = ComGuard([&] { return CompleteConnect(peer); });
    if (FAILED(hr))
        peer.Disconnect();
    return hr;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin& /*peer*/)
{
    ALLOCATOR_PROPERTIES wanted{};
    m_input->GetAllocatorRequirements(&wanted);
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    DecideBufferSize(wanted);

    // The input pin's allocator has the first turn, since its buffers may spare that filter a copy.
    if (SUCCEEDED(m_input->GetAllocator(&m_allocator)) && SUCCEEDED(AgreeAllocator(wanted)))
        return S_OK;
    RETURN_IF_FAILED(m_allocator.Create(CLSID_MemoryAllocator));
    return AgreeAllocator(wanted);
}

HRESULT CBaseOutputPin::AgreeAllocator(const ALLOCATOR_PROPERTIES& wanted)
{
    ALLOCATOR_PROPERTIES request = wanted;
    ALLOCATOR_PROPERTIES granted{};
    RETURN_IF_FAILED(m_allocator->SetProperties(&request, &granted));
    if (granted.cbBuffer < wanted.cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    return m_input->NotifyAllocator(m_allocator.Get(), FALSE);
}

HRESULT CBaseOutputPin::BreakConnect()
{
    m_allocator.Reset();
    m_input.Reset();
    return S_OK;
}

HRESULT CBaseOutputPin::Active()
{
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive()
{
    return m_allocator ? m_allocator->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(ComPtr<IMediaSample>& sample)
{
    return m_allocator ? m_allocator->GetBuffer(&sample, nullptr, nullptr, 0) : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample& sample)
{
    return IsConnected() ? m_input->Receive(&sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    return IsConnected() ? GetConnected()->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    return IsConnected() ? GetConnected()->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    return IsConnected() ? GetConnected()->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return IsConnected() ? GetConnected()->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

void CBaseOutputPin::ReportAbort(HRESULT hr)
{
    TraceToDebugger("\nCBaseOutputPin::OnError - calling NotifyGraphOnError");
    Filter().NotifyGraphOfError(hr);
}

} // namespace vorn
