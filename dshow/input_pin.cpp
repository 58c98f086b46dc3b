#include "dshow/input_pin.h"

namespace vorn {

CBaseInputPin::CBaseInputPin(CBaseFilter& filter, std::wstring name) : Implements(filter, std::move(name), PINDIR_INPUT)
{}

STDMETHODIMP CBaseInputPin::ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type)
{
    if (!peer || !type)
        return E_POINTER;
    const CAutoLock lock(Filter().FilterLock());
    RETURN_IF_FAILED(CheckFreeToConnect());
    return AttemptConnection(*peer, *type);
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_allocator)
        m_allocator->Decommit();
    m_allocator.Reset();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    const CAutoLock lock(Filter().FilterLock());
    if (!m_allocator)
        RETURN_IF_FAILED(m_allocator.Create(CLSID_MemoryAllocator));
    return m_allocator.CopyTo(allocator);
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL /*readOnly*/)
{
    if (!allocator)
        return E_POINTER;
    const CAutoLock lock(Filter().FilterLock());
    m_allocator = allocator;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    m_flushing = false;
    m_runTimeError = false;
    // This wakes an upstream thread that waits for a buffer.
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    m_runTimeError = false;
    m_flushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::CheckStreaming() const
{
    if (Filter().IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    return m_runTimeError ? VFW_E_RUNTIME_ERROR : S_OK;
}

HRESULT CBaseInputPin::AbortStreaming(HRESULT hr)
{
    return m_runTimeError.exchange(true) ? hr : Filter().NotifyGraphOfError(hr);
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    return ComGuard([&] { return CheckTypeChange(*sample); });
}

HRESULT CBaseInputPin::CheckTypeChange(IMediaSample& sample)
{
    AM_MEDIA_TYPE* announced = nullptr;
    if (sample.GetMediaType(&announced) != S_OK || !announced)
        return S_OK;
    const CMediaType type{*MediaTypePtr(announced)};
    if (type == CurrentMediaType() || CheckMediaType(type) == S_OK)
        return S_OK;
    AbortStreaming(VFW_E_TYPE_NOT_ACCEPTED);
    return VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    for (*processed = 0; *processed < count; ++*processed) {
        if (const HRESULT hr = Receive(samples[*processed]); hr != S_OK)
            return hr;
    }
    return S_OK;
}

// The two conditions are met on different threads; the one that completes the pair raises the event.
void CRenderedInputPin::Meet(Condition condition)
{
    const unsigned other = (kEnded | kRunning) & ~condition;
    if (m_conditions.fetch_or(condition) == other)
        Filter().NotifyEvent(EC_COMPLETE, S_OK);
}

STDMETHODIMP CRenderedInputPin::EndOfStream()
{
    const HRESULT hr = CheckStreaming();
    if (hr == S_OK)
        Meet(kEnded);
    return hr;
}

STDMETHODIMP CRenderedInputPin::EndFlush()
{
    m_conditions &= ~kEnded;
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active()
{
    m_conditions = 0;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run()
{
    Meet(kRunning);
    return S_OK;
}

HRESULT CRenderedInputPin::Pause()
{
    m_conditions &= ~kRunning;
    return S_OK;
}

HRESULT CRenderedInputPin::Inactive()
{
    m_conditions &= ~kRunning;
    return CBaseInputPin::Inactive();
}

} // namespace vorn
