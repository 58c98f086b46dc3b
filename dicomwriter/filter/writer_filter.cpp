#include "dicomwriter/filter/writer_filter.h"

#include "dicomwriter/filter/writer.h"
#include "trace/trace.h"

namespace vorn {

CDICOMWrtFilter::CDICOMWrtFilter(CDICOMWrt& writer, CCritSec& lock)
    : CBaseFilter(writer.GetOwner(), lock, CLSID_DICOMWrt), m_writer(writer), m_pin(writer, *this)
{}

// A graph pauses before it stops, so an output that has gone bad meanwhile is noticed while there is still a way out.
STDMETHODIMP CDICOMWrtFilter::Pause()
{
    TraceFormat("\n+ CDICOMWrt.Pause");
    const CAutoLock lock(FilterLock());
    return ComGuard([this] {
        RETURN_IF_FAILED(m_writer.CheckOutput());
        if (IsStopped()) {
            m_runHasFailed = false;
            RETURN_IF_FAILED(m_writer.BeginStreaming());
        }
        TraceFormat("\n- CDICOMWrt.Pause (6)");
        return CBaseFilter::Pause();
    });
}

STDMETHODIMP CDICOMWrtFilter::Stop()
{
    TraceFormat("\nVXDicWrt.Stop");
    const CAutoLock lock(FilterLock());
    CBaseFilter::Stop();
    {
        // A sample may have slipped in just before the state changed; later ones are refused.
        const CAutoLock drained(m_pin.ReceiveLock());
        m_pin.PassThrough().ForgetSample();
    }
    m_writer.EndStreaming();
    return S_OK;
}

HRESULT CDICOMWrtFilter::NotifyGraphOfError(HRESULT hr)
{
    return m_runHasFailed.exchange(true) ? hr : CBaseFilter::NotifyGraphOfError(hr);
}

void CDICOMWrtFilter::NotifyGraphOfSaveError(HRESULT hr)
{
    m_runHasFailed = true;
    CBaseFilter::NotifyGraphOfError(hr);
}

} // namespace vorn
