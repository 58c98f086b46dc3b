// The writer as a COM object: its life, its interfaces and the small ones among them.
#include "dicomwriter/filter/writer.h"

#include <algorithm>
#include <functional>

namespace vorn {

CDICOMWrt::CDICOMWrt(IUnknown* outer) : Implements(outer)
{
    m_settings.With(std::mem_fn(&WriterSettings::LoadFromRegistry));
}

// A host that lets go of a running writer still gets its recording.
CDICOMWrt::~CDICOMWrt()
{
    m_filter.SetNotifyGraphOfError(false);
    EndStreaming();
}

// Every part exists from the start, so this takes no lock and cannot wait behind a long save.
HRESULT CDICOMWrt::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
        return m_filter.NonDelegatingQueryInterface(iid, object);
    if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition)
        return m_filter.Input().PassThrough().NonDelegatingQueryInterface(iid, object);
    if (IUnknown* part = m_automation.Find(iid))
        return GetInterface(part, object);
    return Implements::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CDICOMWrt::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* /*type*/)
{
    if (!name)
        return E_POINTER;
    if (wcsnlen(name, MAX_PATH) == MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    return m_automation.Properties().put_OutputFileName(const_cast<LPWSTR>(name));
}

STDMETHODIMP CDICOMWrt::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type)
{
    StoreResult(type, AM_MEDIA_TYPE{});
    RETURN_IF_FAILED(ComGuard([&] { return CopyToTaskMemory(m_settings.Snapshot().outputFileName, name); }));
    if (type && FAILED(InputPin().ConnectionMediaType(type)))
        *type = {};
    return S_OK;
}

STDMETHODIMP CDICOMWrt::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_FAIL;

    // The first page edits the file names, which mean nothing when the application saves the data set itself.
    const GUID all[] = {CLSID_DICOMWrtPropertyPage, CLSID_DICOMWrtCompressionPage, CLSID_DICOMWrtAboutPage};
    const std::span offered = std::span(all).subspan(m_dataSet.SavesOnStop() ? 0 : 1);
    *pages = {0, static_cast<GUID*>(CoTaskMemAlloc(offered.size_bytes()))};
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    std::ranges::copy(offered, pages->pElems);
    pages->cElems = static_cast<ULONG>(offered.size());
    return S_OK;
}

LONG_PTR CDICOMWrt::DataSetHandle()
{
    return reinterpret_cast<LONG_PTR>(m_dataSet.Get().Handle());
}

HRESULT CDICOMWrt::HandOverDataSet(LONG_PTR dataSet, LONG_PTR pixelData, bool saveOnStop, bool copy)
{
    const CAutoLock lock(m_filterLock);
    if (m_run)
        return S_FALSE;
    return m_dataSet.HandOver(reinterpret_cast<VDicomDataSet*>(dataSet), reinterpret_cast<VDicomElement*>(pixelData),
                              saveOnStop, copy);
}

} // namespace vorn
