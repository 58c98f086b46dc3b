// The property page "About": the component's name, a legal notice and a link to its maker.
#pragma once

#include "common/ui/filter_page.h"

namespace vorn {

// The maker's address with the component's name in its query, shorter than MAX_PATH.
std::wstring BuildAboutLinkUrl(std::wstring_view componentName);

class CAboutProperties final : public CFilterPage {
public:
    explicit CAboutProperties(IUnknown* outer);

    // Shown from the next activation on, in place of the filter's own name.
    void SetComponentName(std::wstring name) { m_componentName = std::move(name); }

private:
    HRESULT OnConnect(IUnknown& object) override;
    HRESULT OnActivate() override;
    INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool FollowMouse(HWND window, UINT mouseMessage);

    std::wstring m_componentName;
    bool m_pressedOnLink = false;
};

} // namespace vorn
