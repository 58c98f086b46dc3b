#include "common/ui/filter_page.h"

#include "common/ui/help.h"
#include "common/ui/help_subclass.h"

#include <uxtheme.h>

namespace vorn {

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 0xE6);

INT_PTR PaintInBlue(HWND dialog, HDC context)
{
    const LRESULT background = SendMessageW(dialog, WM_CTLCOLORDLG, WPARAM(context), LPARAM(dialog));
    SetTextColor(context, kBlue);
    SetBkMode(context, TRANSPARENT);
    return background;
}

} // namespace

CFilterPage::CFilterPage(IUnknown* outer, UINT dialogId, UINT titleId, int blueLineId)
    : CBasePropertyPage(outer, dialogId, titleId), m_blueLineId(blueLineId)
{}

CFilterPage::~CFilterPage()
{
    // A frame that never deactivated the page must not be left with a procedure of a module that may now be unloaded.
    RemoveHelpSubclass(Dialog());
}

STDMETHODIMP CFilterPage::GetPageInfo(PROPPAGEINFO* info)
{
    RETURN_IF_FAILED(CBasePropertyPage::GetPageInfo(info));
    // The page is of use without a help file too.
    ComGuard([&] { return GetFilterHelpFile(*info, m_filterName); });
    return S_OK;
}

STDMETHODIMP CFilterPage::Help(LPCOLESTR)
{
    return ComGuard([&] {
        AnswerHelpKey(m_filterName, HelpKind::Filter);
        return S_OK;
    });
}

void CFilterPage::HookFrameHelp()
{
    InstallHelpSubclass(Dialog(), m_filterName, HelpKind::Filter);
}

HRESULT CFilterPage::OnDeactivate()
{
    RemoveHelpSubclass(Dialog());
    return S_OK;
}

INT_PTR CFilterPage::OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // In a host with visual styles, the page takes the colour of the tab that it lies on, not that of a button.
    if (message == WM_INITDIALOG)
        EnableThemeDialogTexture(Dialog(), ETDT_ENABLETAB);
    if (message == WM_HELP) {
        Help(nullptr);
        return TRUE; // or it would go on to the frame, and open the help again
    }
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == Item(m_blueLineId))
        return PaintInBlue(Dialog(), reinterpret_cast<HDC>(wParam));
    return CBasePropertyPage::OnReceiveMessage(message, wParam, lParam);
}

} // namespace vorn
