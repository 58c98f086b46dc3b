/*
 * Parks a failure in one of two slots, answers with the matching abort code, and trades that code
 * back for the stored HRESULT in OnError.
 */
#include "dshow/abort.h"

namespace vorn {

HRESULT AbortCarrier::SetAbortedByDownstream(HRESULT hr)
{
    m_downstreamFailure = hr;
    return hr != S_OK ? E_ABORTED_BY_DOWNSTREAM_FILTER : S_OK;
}

HRESULT AbortCarrier::SetAbortedByThisFilter(HRESULT hr)
{
    m_ownFailure = hr;
    return hr != S_OK ? E_ABORTED_BY_THIS_FILTER : S_OK;
}

HRESULT AbortCarrier::OnError(HRESULT hr)
{
    const HRESULT downstream = m_downstreamFailure.exchange(S_OK);
    const HRESULT own = m_ownFailure.exchange(S_OK);
    // Downstream wins when both slots are filled; this filter's own failure then goes unreported.
    if (downstream != S_OK)
        return downstream;
    if (own == S_OK)
        return hr;
    ReportAbort(own);
    return own;
}

} // namespace vorn
