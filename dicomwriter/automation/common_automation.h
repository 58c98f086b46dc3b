// The half of IVQMCommon that is the same for every filter: moving its settings to and from files, the registry and
// memory. The filter supplies its name, its pins and Serialize.
#pragma once

#include "VXDicWrt2.h"
#include "common/settings/persistence.h"
#include "dicomwriter/automation/dispatch.h"

namespace vorn {

class CVDAVCmnImp : public CFilterDispatchImpl<IVQMCommon>, public IVXSerializable {
public:
    // The key, under HKEY_CURRENT_USER, serves LoadSettings and CommitSettings. It may be null, and is not copied.
    CVDAVCmnImp(IUnknown& owner, const wchar_t* settingsKey) : CFilterDispatchImpl(owner), m_settingsKey(settingsKey) {}

    // Export writes XML. Import takes whatever is not XML for an INI file, with the filter's name as the section.
    STDMETHODIMP ExportSettings(BSTR fileName) override;
    STDMETHODIMP ImportSettings(BSTR fileName) override;
    STDMETHODIMP LoadSettings() override;
    STDMETHODIMP CommitSettings() override;
    STDMETHODIMP LoadFromMemory(char* memory) override;
    STDMETHODIMP WriteToMemory(char* memory, LONG* size) override;

    virtual HRESULT GetSettingsKeyName(BSTR* name);

    // What a filter has no answer to unless it says otherwise.
    HRESULT Serialize(CVXArchive&) override { return E_NOTIMPL; }
    STDMETHODIMP get_FilterName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_FilterState(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InWidth(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InHeight(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutWidth(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutHeight(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InBits(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutBits(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InChannels(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutChannels(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InBitsPerSample(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutBitsPerSample(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InSamplesPerSec(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutSamplesPerSec(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InputAspectRatioX(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InputAspectRatioY(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InputPinStreamSubType(LONG, BSTR*) override { return E_NOTIMPL; }

private:
    const wchar_t* const m_settingsKey;
    CVXPersistenceImpl m_persistence;
};

} // namespace vorn
