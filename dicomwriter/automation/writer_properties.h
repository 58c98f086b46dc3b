// The writer's IVXDicWrt and its older forms, which differ only in what follows IVXDicWrt1.
#pragma once

#include "dicomwriter/automation/automation_host.h"
#include "dicomwriter/automation/dispatch.h"
#include "dicomwriter/automation/persistent_settings.h"

namespace vorn {

// What all the forms have. A refusal is S_FALSE and changes nothing.
template <class Interface>
class WriterProperties : public CFilterDispatchImpl<Interface> {
public:
    // Stores references only, so the host and the settings must outlive this object.
    WriterProperties(IUnknown& owner, AutomationHost& host, PersistentSettings& settings)
        : CFilterDispatchImpl<Interface>(owner), m_host(host), m_settings(settings)
    {}

    // Overridden for the file name puts alone. The ids it compares with are constants in the .cpp
    // file and must agree with those of the interface.
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

    STDMETHODIMP get_DICOMTemplateFile(BSTR* name) override;
    STDMETHODIMP put_DICOMTemplateFile(LPCWSTR name) override;
    STDMETHODIMP get_OutputFileName(BSTR* name) override;
    STDMETHODIMP put_OutputFileName(LPCWSTR name) override;
    STDMETHODIMP get_DefaultDICOMClass(int* dicomClass) override;
    STDMETHODIMP put_DefaultDICOMClass(int dicomClass) override;
    STDMETHODIMP get_CompressionFormat(int* compression) override;
    // Replaces format and factor together, so it may change what get_CompressionQuality returns.
    STDMETHODIMP put_CompressionFormat(int compression) override;
    STDMETHODIMP get_CompressionQuality(int* quality) override;
    STDMETHODIMP put_CompressionQuality(int quality) override;
    STDMETHODIMP get_MPEG2DicomCompatibilityOption(MPEG2DicomCompatibilityConstants* option) override;
    STDMETHODIMP put_MPEG2DicomCompatibilityOption(MPEG2DicomCompatibilityConstants option) override;
    STDMETHODIMP ResetToDefaults() override;

    STDMETHODIMP get_InputPinStreamingState(VARIANT_BOOL* streaming) override;
    STDMETHODIMP get_IsMPEG2Stream(VARIANT_BOOL* stream) override { return StoreFlag(stream, m_host.HasStreamInput()); }
    STDMETHODIMP get_RasterVersion(LONG* version) override { return StoreResult(version, m_host.RasterVersion()); }

    STDMETHODIMP LockDicomDS(int lock) override { return m_host.LockDataSet(lock); }
    // Both v14 methods are refused in every form built on this template, and the out parameter is
    // not written. Handles travel through the methods that the derived classes add.
    STDMETHODIMP get_DicomDSv14(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDicomDSv14(LONG, LONG, int, int) override { return E_NOTIMPL; }

protected:
    // Gives derived classes the host for their data set calls. The settings stay private, so a
    // form can change them only through the shared property methods.
    AutomationHost& Host() const { return m_host; }

private:
    HRESULT GetFileName(std::wstring WriterSettings::*field, BSTR* name);
    // A null name is stored as an empty one. Checks of streaming and of the name belong to the
    // callers and must be done before this.
    HRESULT SetFileName(std::wstring WriterSettings::*field, const wchar_t* name);

    AutomationHost& m_host;
    PersistentSettings& m_settings;
};

// Passes handles as LONG_PTR, wide enough for a pointer on the platform, so this form needs no
// overflow case.
class CurrentProperties final : public WriterProperties<IVXDicWrt> {
public:
    using WriterProperties::WriterProperties;

    STDMETHODIMP get_DicomDSPtr(LONG_PTR* dataSet) override;
    STDMETHODIMP SetDicomDSPtr(LONG_PTR dataSet, LONG_PTR pixelData, int autoSave, int copy) override;
};

// Handles in 32 bits. The table of IVXDicWrt2 is the beginning of this one.
class NarrowHandleProperties final : public WriterProperties<IVXDicWrtOld4> {
public:
    using WriterProperties::WriterProperties;

    STDMETHODIMP get_DicomDS(LONG* dataSet) override;
    // Takes the narrow handles back and widens them before the hand-over to the host, the same
    // host call that CurrentProperties uses.
    STDMETHODIMP SetDicomDS(LONG dataSet, LONG pixelData, int autoSave, int copy) override;
};

} // namespace vorn
