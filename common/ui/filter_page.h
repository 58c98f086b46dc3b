// What all property pages of the family share: help by the filter's name, and one line of text in blue.
#pragma once

#include "dshow/property_page.h"

#include <string>

namespace vorn {

class CFilterPage : public CBasePropertyPage {
public:
    CFilterPage(IUnknown* outer, UINT dialogId, UINT titleId, int blueLineId);
    ~CFilterPage() override;

    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP Help(LPCOLESTR folder) override;

protected:
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The filter's display name: the key to its help, and the caption of the page's messages.
    const std::wstring& FilterName() const { return m_filterName; }
    void SetFilterName(std::wstring name) { m_filterName = std::move(name); }

    // Until the page is deactivated, F1 outside the page opens its help too.
    void HookFrameHelp();

    HWND Item(int id) const { return GetDlgItem(Dialog(), id); }

private:
    const int m_blueLineId;
    std::wstring m_filterName;
};

} // namespace vorn
