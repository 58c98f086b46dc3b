// The writer's first property page: the template file, and the class that is made when there is none.
#pragma once

#include "dicomwriter/pages/settings_page.h"

namespace vorn {

// A class takes effect when it is chosen, and is taken back at the end unless it was applied. The template's name
// takes effect when it is applied, or else at the end.
class CDICOMWrtProperties final : public CSettingsPage {
public:
    explicit CDICOMWrtProperties(IUnknown* outer);

private:
    HRESULT OnConnect(IUnknown& object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    void FillControls() override;
    void Refresh() override;
    void OnCommand(int control, int notification) override;

    bool IsStreaming() const;
    void EnableControls(bool enable) const;
    void Browse();
    void TakeName();
    void TakeClass();

    std::wstring m_templateName; // always what the edit control shows
    int m_appliedClass = DICOMCLASS::DEFAULT;
};

} // namespace vorn
