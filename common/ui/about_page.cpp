/*
 * Runs a property page that shows a component's name and a link that opens a web page. On
 * connection the filter's display name is stored twice: FilterName goes into the link's address,
 * while m_componentName is the text on the dialog, which SetComponentName can change alone.
 * Activation fills the controls, and from then on window messages drive the layout and the click
 * on the link.
 */
#include "common/ui/about_page.h"

#include "common/media/filter_info.h"
#include "common/system/platform.h"
#include "common/ui/about_page_ids.h"
#include "common/ui/documents.h"
#include "common/ui/topic_names.h"

#include <windowsx.h>

namespace vorn {

namespace {

// The frame is as wide as its widest page, which is seldom this one.
void CentreControls(HWND dialog, int width)
{
    for (HWND control = GetTopWindow(dialog); control; control = GetWindow(control, GW_HWNDNEXT)) {
        RECT area{};
        GetWindowRect(control, &area);
        // GetWindowRect answers in screen coordinates, but SetWindowPos places a child by its
        // parent's client area.
        MapWindowRect(HWND_DESKTOP, dialog, &area);
        SetWindowPos(control, nullptr, (width - (area.right - area.left)) / 2, area.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace

std::wstring BuildAboutLinkUrl(std::wstring_view componentName)
{
    constexpr std::size_t kLongestName = 100;
    constexpr wchar_t kProductCode[] = L"vxmm";

    // The cut comes before the encoding, which can turn one character into several escapes; the
    // name then appears twice in the address.
    std::wstring tag(componentName.substr(0, kLongestName));
    NormalizeTopicName(tag);
    tag = PercentEncode(tag);
    std::wstring address = std::wstring(seam::linkAddress) + L"?utm_source=" + kProductCode +
                           L"&utm_medium=about_dialog&utm_campaign=" + tag + L"&origin=" + tag;
    // After the cut to MAX_PATH - 1 characters, a "%" in either of the last two places has lost
    // part of its three-character escape, so the text is cut again just before it. With no "%"
    // there, find answers npos and min keeps the size.
    if (address.size() >= MAX_PATH) {
        address.resize(MAX_PATH - 1);
        address.resize(std::min(address.find(L'%', address.size() - 2), address.size())); // no half escape
    }
    return address;
}

CAboutProperties::CAboutProperties(IUnknown* outer) : CFilterPage(outer, IDD_ABOUT, IDS_ABOUT_TITLE, IDC_ABOUT_LINK) {}

HRESULT CAboutProperties::OnConnect(IUnknown& object)
{
    std::wstring name = kDefaultComponentName;
    // An object that is not a filter keeps the default name, but a filter whose name can't be read
    // fails the connection.
    if (const auto filter = ComPtr<IUnknown>(&object).As<IBaseFilter>())
        RETURN_IF_FAILED(GetFilterDisplayName(*filter, name));
    SetFilterName(name);
    SetComponentName(name);
    return S_OK;
}

HRESULT CAboutProperties::OnActivate()
{
    // A press left over from an earlier activation must not complete a click in this one.
    m_pressedOnLink = false;
    HookFrameHelp();
    SetDlgItemTextW(Dialog(), IDC_ABOUT_COMPONENT, m_componentName.c_str());
    UpdateDialogItemYear(Dialog(), IDC_ABOUT_NOTICE);
    SetDlgItemTextW(Dialog(), IDC_ABOUT_LINK, seam::linkAddress);
    ShowWindow(Item(IDC_ABOUT_LINK), *seam::linkAddress ? SW_SHOW : SW_HIDE);
    return S_OK;
}

INT_PTR CAboutProperties::OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        CentreControls(Dialog(), LOWORD(lParam));
    // WM_SETCURSOR brings the window under the mouse in wParam and the mouse message in the high
    // word of lParam, so the page learns of clicks on its controls here.
    if (message == WM_SETCURSOR && FollowMouse(reinterpret_cast<HWND>(wParam), HIWORD(lParam))) {
        // This result keeps the control from setting its class's cursor, which is shared with the whole host.
        SetWindowLongPtrW(Dialog(), DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return CFilterPage::OnReceiveMessage(message, wParam, lParam);
}

// Answers whether the mouse is over the link. A click is a press and a release, both on it.
bool CAboutProperties::FollowMouse(HWND window, UINT mouseMessage)
{
    const bool overLink = window == Item(IDC_ABOUT_LINK);
    if (overLink)
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
    // A release clears the flag wherever it happens, so a press on the link that is let go
    // elsewhere opens nothing, then or at a later release.
    if (mouseMessage == WM_LBUTTONDOWN)
        m_pressedOnLink = overLink;
    else if (mouseMessage == WM_LBUTTONUP && std::exchange(m_pressedOnLink, false) && overLink)
        OpenWebAddress(BuildAboutLinkUrl(FilterName()));
    return overLink;
}

} // namespace vorn
