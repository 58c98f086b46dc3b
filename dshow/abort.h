// Carries a streaming failure up a call chain, so that the graph hears of it exactly once.
//
// The code that fails stores its HRESULT and returns the abort code that it gets for it. The outermost handler calls
// OnError, which gives the HRESULT back and reports it unless a filter downstream already has.
#pragma once

#include <windows.h>

#include <atomic>

namespace vorn {

inline constexpr HRESULT E_ABORTED_BY_THIS_FILTER = static_cast<HRESULT>(0xFEDCBA97);
inline constexpr HRESULT E_ABORTED_BY_DOWNSTREAM_FILTER = static_cast<HRESULT>(0xFEDCBA98);

class AbortCarrier {
public:
    // S_OK clears what was stored.
    HRESULT SetAbortedByDownstream(HRESULT hr);
    HRESULT SetAbortedByThisFilter(HRESULT hr);

    // The stored failure, or `hr` when there is none. Nothing stays stored.
    HRESULT OnError(HRESULT hr);

protected:
    ~AbortCarrier() = default;

private:
    virtual void ReportAbort(HRESULT hr) = 0;

    std::atomic<HRESULT> m_downstreamFailure = S_OK;
    std::atomic<HRESULT> m_ownFailure = S_OK;
};

} // namespace vorn
