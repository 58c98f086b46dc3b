// What every filter does: its state changes, its place in a graph and its events.
#pragma once

#include "dshow/abort.h"
#include "dshow/lock.h"
#include "dshow/media_type.h"
#include "dshow/unknown.h"

#include <evcode.h>
#include <vfwmsgs.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn {

class CBasePin;

// The filter lock is held across state changes, and Stop waits under it for the streaming thread. What that thread
// may need (the state, the pins, the filter's information, events) therefore does not take it.
class CBaseFilter : public Implements<CUnknown, IBaseFilter>, public AbortCarrier {
public:
    CBaseFilter(IUnknown* outer, CCritSec& lock, REFCLSID clsid);

    // The pins belong to the filter; no reference is added.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP GetClassID(CLSID* clsid) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendor) override;

    CCritSec& FilterLock() const { return m_lock; }
    FILTER_STATE State() const { return m_state; }
    bool IsStopped() const { return m_state == State_Stopped; }
    IFilterGraph* GetFilterGraph() const { return m_graph; }

    // The clock's time since the start given to Run; VFW_E_NO_CLOCK without a clock.
    HRESULT StreamTime(REFERENCE_TIME& time);

    // E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long code, LONG_PTR first = 0, LONG_PTR second = 0);
    // Raises EC_ERRORABORT, unless that is switched off, and returns `hr`.
    virtual HRESULT NotifyGraphOfError(HRESULT hr);
    bool SetNotifyGraphOfError(bool notify) { return m_notifyGraphOfError = notify; }

private:
    void ReportAbort(HRESULT hr) override { NotifyGraphOfError(hr); }
    template <class Action>
    HRESULT ForEachConnectedPin(Action action);

    CCritSec& m_lock;
    const CLSID m_clsid;
    std::atomic<FILTER_STATE> m_state = State_Stopped;
    std::atomic<bool> m_notifyGraphOfError = true;
    std::atomic<REFERENCE_TIME> m_start = 0;

    // The graph owns the filter, so the filter holds no reference to it.
    std::atomic<IFilterGraph*> m_graph = nullptr;
    std::atomic<IMediaEventSink*> m_eventSink = nullptr;

    CCritSec m_infoLock;
    std::optional<std::wstring> m_name;
    ComPtr<IReferenceClock> m_clock;
};

} // namespace vorn
