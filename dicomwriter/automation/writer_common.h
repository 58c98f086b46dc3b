// The writer's IVQMCommon: its name, its state and its one pin.
#pragma once

#include "dicomwriter/automation/automation_host.h"
#include "dicomwriter/automation/common_automation.h"
#include "dicomwriter/automation/persistent_settings.h"

namespace vorn {

// Keeps no settings or pin state of its own: the answers are constants or come through the two
// references, so the host and the settings must outlive this object.
class WriterCommon final : public CVDAVCmnImp {
public:
    WriterCommon(IUnknown& owner, AutomationHost& host, PersistentSettings& settings)
        : CVDAVCmnImp(owner, kFilterSettingsKey), m_host(host), m_settings(settings)
    {}

    HRESULT Serialize(CVXArchive& archive) override { return m_settings.Serialize(archive); }
    STDMETHODIMP LoadSettings() override;
    STDMETHODIMP CommitSettings() override;

    STDMETHODIMP get_FilterName(BSTR* name) override { return StoreString(name, kFilterName); }
    STDMETHODIMP get_FilterState(LONG* state) override;

    // The count of 1 matches kInputPin, the only index that the input methods accept. A second pin
    // would need a change in each of them.
    STDMETHODIMP get_InputPinsCount(LONG* count) override { return StoreResult(count, 1); }
    STDMETHODIMP get_InputPinName(LONG pin, BSTR* name) override;
    STDMETHODIMP get_IsVORNInputPinConnected(LONG pin, VARIANT_BOOL* connected) override;
    STDMETHODIMP get_InputPinStreamType(LONG pin, LONG* type) override;
    STDMETHODIMP get_InWidth(LONG pin, LONG* width) override;
    STDMETHODIMP get_InHeight(LONG pin, LONG* height) override;
    STDMETHODIMP get_InBits(LONG pin, LONG* bits) override;

    STDMETHODIMP get_OutputPinsCount(LONG* count) override { return StoreResult(count, 0); }
    // With an output count of 0 no index can be valid, so these methods refuse without looking at
    // the number or writing to the out parameter. The stream type answers E_NOTIMPL where the
    // others answer E_UNEXPECTED.
    STDMETHODIMP get_OutputPinName(LONG, BSTR*) override { return E_UNEXPECTED; }
    STDMETHODIMP get_IsVORNOutputPinConnected(LONG, VARIANT_BOOL*) override { return E_UNEXPECTED; }
    STDMETHODIMP get_OutputPinStreamType(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_OutWidth(LONG, LONG*) override { return E_UNEXPECTED; }
    STDMETHODIMP get_OutHeight(LONG, LONG*) override { return E_UNEXPECTED; }
    STDMETHODIMP get_OutBits(LONG, LONG*) override { return E_UNEXPECTED; }

private:
    // Defined in the .cpp file, so it can be instantiated only there. A null value pointer gives
    // E_POINTER, but a wrong pin is reported first.
    template <class Field>
    HRESULT GetInputHeaderField(LONG pin, Field BITMAPINFOHEADER::*field, LONG* value);

    AutomationHost& m_host;
    PersistentSettings& m_settings;
};

} // namespace vorn
