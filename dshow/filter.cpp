/*
 * Runs the state changes of a filter and answers the graph's questions about its pins, name and
 * clock. Stop, Pause and Run work under the filter lock, call the connected pins through
 * ForEachConnectedPin and then set m_state. Name and clock have a lock of their own, while state,
 * start time, graph and event sink are atomics that can be read without either lock.
 */
#include "dshow/filter.h"

#include "dshow/enumerators.h"
#include "dshow/pin.h"
#include "trace/trace.h"

namespace vorn {

CBaseFilter::CBaseFilter(IUnknown* outer, CCritSec& lock, REFCLSID clsid)
    : Implements(outer), m_lock(lock), m_clsid(clsid)
{}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // IBaseFilter derives from both, so its pointer serves for them too.
    if (iid == IID_IMediaFilter || iid == IID_IPersist)
        return GetInterface<IBaseFilter>(this, object);
    return Implements::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid)
{
    return StoreResult(clsid, m_clsid);
}

// Every pin gets its turn; the first failure is the result.
template <class Action>
HRESULT CBaseFilter::ForEachConnectedPin(Action action)
{
    HRESULT result = S_OK;
    for (int index = 0; index < GetPinCount(); ++index) {
        CBasePin& pin = *GetPin(index);
        // An unconnected pin counts as S_OK. The guard turns a pin's exception into an HRESULT, so
        // the remaining pins still get their turn.
        const HRESULT hr = pin.IsConnected() ? ComGuard([&] { return (pin.*action)(); }) : S_OK;
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

STDMETHODIMP CBaseFilter::Stop()
{
    const CAutoLock lock(m_lock);
    const HRESULT hr = IsStopped() ? S_OK : ForEachConnectedPin(&CBasePin::Inactive);
    // Set even when a pin failed, so a second Stop does not call the pins again.
    m_state = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause()
{
    const CAutoLock lock(m_lock);
    if (IsStopped()) {
        if (const HRESULT hr = ForEachConnectedPin(&CBasePin::Active); FAILED(hr)) {
            // Pins before and after the one that failed may have become active, so all connected
            // ones are undone and the state stays stopped.
            ForEachConnectedPin(&CBasePin::Inactive);
            return hr;
        }
    } else if (m_state == State_Running) {
        RETURN_IF_FAILED(ForEachConnectedPin(&CBasePin::Pause));
    }
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start)
{
    const CAutoLock lock(m_lock);
    // Stored before the pins run, so that StreamTime already works from the new start. A Run while
    // running changes only this.
    m_start = start;
    if (IsStopped())
        RETURN_IF_FAILED(Pause());
    if (m_state != State_Running)
        RETURN_IF_FAILED(ForEachConnectedPin(&CBasePin::Run));
    m_state = State_Running;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD /*timeout*/, FILTER_STATE* state)
{
    return StoreResult(state, State());
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    const CAutoLock lock(m_infoLock);
    m_clock = clock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    const CAutoLock lock(m_infoLock);
    return m_clock.CopyTo(clock);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& time)
{
    ComPtr<IReferenceClock> clock;
    // This takes a reference under m_infoLock and lets the lock go, so the clock is asked without
    // it and stays alive if SetSyncSource replaces it meanwhile.
    GetSyncSource(&clock);
    if (!clock)
        return VFW_E_NO_CLOCK;
    RETURN_IF_FAILED(clock->GetTime(&time));
    // In units of 100 ns: a clock at 50,000,000 and a start of 30,000,000 give 20,000,000, two
    // seconds into the stream.
    time -= m_start;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins)
{
    return ComGuard([&] {
        std::vector<ComPtr<IPin>> all(GetPinCount());
        for (int index = 0; index < std::ssize(all); ++index)
            all[index] = GetPin(index);
        return MakeEnumerator(std::move(all)).CopyTo(pins);
    });
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    RETURN_IF_FAILED(StoreResult(pin, nullptr));
    if (!id)
        return E_POINTER;
    for (int index = 0; index < GetPinCount(); ++index) {
        if (GetPin(index)->Name() == id)
            return ComPtr<IPin>(GetPin(index)).CopyTo(pin);
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    RETURN_IF_FAILED(StoreResult(info, FILTER_INFO{}));
    const CAutoLock lock(m_infoLock);
    // The copy writes no terminator. The zeroed structure supplies it, and a longer name is cut to
    // leave room for it.
    if (m_name)
        m_name->copy(info->achName, MAX_FILTER_NAME - 1);
    return ComPtr(GetFilterGraph()).CopyTo(&info->pGraph);
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    // A graph that is being destroyed passes null, and must not be called.
    m_eventSink = ComPtr(graph).As<IMediaEventSink>().Get();
    m_graph = graph;
    return ComGuard([&] {
        const CAutoLock lock(m_infoLock);
        m_name = name ? std::optional<std::wstring>(name) : std::nullopt;
        return S_OK;
    });
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* /*vendor*/)
{
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR first, LONG_PTR second)
{
    // Read once, so that a JoinFilterGraph on another thread cannot turn it null between the test
    // and the call.
    IMediaEventSink* const sink = m_eventSink;
    if (!sink)
        return E_NOTIMPL;
    // The graph waits until each of its renderers has completed, and has to know which one this is.
    if (code == EC_COMPLETE)
        second = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(code, first, second);
}

HRESULT CBaseFilter::NotifyGraphOfError(HRESULT hr)
{
    if (!m_notifyGraphOfError)
        return hr;
    {
        // The scope ends this lock before NotifyEvent calls the graph, so the name and clock stay
        // available to other threads during that call.
        const CAutoLock lock(m_infoLock);
        TraceFormat("\n\n### NotifyGraphOfError(%p, %S): hr=%s\n", static_cast<void*>(this),
                    m_name ? m_name->c_str() : L"NULL", GetHResultTextIfTracing(hr));
    }
    NotifyEvent(EC_ERRORABORT, hr);
    return hr;
}

} // namespace vorn
