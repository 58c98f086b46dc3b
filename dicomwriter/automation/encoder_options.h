// The writer's IMQZREncoderOption: the codec settings as they are stored, for the compression page.
#pragma once

#include "dicomwriter/automation/automation_host.h"
#include "dicomwriter/automation/dispatch.h"
#include "dicomwriter/automation/persistent_settings.h"

namespace vorn {

// Keeps no settings of its own. Each getter takes a fresh copy of the codec record, so two calls
// in a row may straddle another thread's change.
class EncoderOptions final : public CFilterDispatchImpl<IMQZREncoderOption> {
public:
    EncoderOptions(IUnknown& owner, AutomationHost& host, PersistentSettings& settings)
        : CFilterDispatchImpl(owner), m_host(host), m_settings(settings)
    {}

    STDMETHODIMP get_Format(LONG* format) override;
    // Marks the settings dirty on S_OK; the setters for factor and flags leave that mark as it
    // was.
    STDMETHODIMP put_Format(LONG format) override;
    STDMETHODIMP get_QFactor(LONG* factor) override;
    STDMETHODIMP put_QFactor(LONG factor) override;
    STDMETHODIMP get_Flags(LONG* flags) override;
    STDMETHODIMP put_Flags(LONG flags) override;
    STDMETHODIMP get_FormatMask(LONG* mask) override;
    STDMETHODIMP get_FilterState(LONG* state) override;

private:
    // Both are borrowed and must outlive this object.
    AutomationHost& m_host;
    PersistentSettings& m_settings;
};

} // namespace vorn
