/*
 * Runs the life of a settings page: it connects to the writer, fills the controls on activation
 * and polls the writer by timer while the page is active. Messages come in through
 * OnReceiveMessage, which hands commands and timer ticks to the derived page only while
 * m_listening is set. ShowFace clears that flag around FillControls, at activation and when the
 * input changes between video and a stream.
 */
#include "dicomwriter/pages/settings_page.h"

#include "dicomwriter/automation/writer_settings.h"
#include "dicomwriter/resources/page_ids.h"
#include "dshow/module.h"

namespace vorn {

namespace {

constexpr UINT kRefreshMs = 100;

std::wstring NameOf(const ComPtr<IVXDicWrt>& writer)
{
    // An object without IVQAVBase, or one that fails to give its name, gets the fixed filter name.
    const auto filter = writer.As<IVQAVBase>();
    Bstr name;
    return std::wstring(filter && SUCCEEDED(filter->GetFilterName(&name)) ? name.View() : kFilterName);
}

} // namespace

CSettingsPage::CSettingsPage(IUnknown* outer, UINT dialogId, UINT titleId, UINT_PTR timerId)
    : CFilterPage(outer, dialogId, titleId, IDC_HINT), m_timerId(timerId)
{}

HRESULT CSettingsPage::OnConnect(IUnknown& object)
{
    RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&m_writer)));
    SetFilterName(NameOf(m_writer));
    return S_OK;
}

HRESULT CSettingsPage::OnDisconnect()
{
    m_listening = false;
    m_writer.Reset();
    return S_OK;
}

HRESULT CSettingsPage::OnActivate()
{
    m_hintId = 0;
    ShowFace();
    // The sheet is hooked only once the controls are filled, and OnDeactivate unhooks it before
    // the base class deactivates the page.
    m_sheetApply.emplace(GetParent(Dialog()), *this);
    SetTimer(Dialog(), m_timerId, kRefreshMs, nullptr);
    return S_OK;
}

HRESULT CSettingsPage::OnDeactivate()
{
    m_listening = false;
    m_sheetApply.reset();
    KillTimer(Dialog(), m_timerId);
    return CFilterPage::OnDeactivate();
}

INT_PTR CSettingsPage::OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETCURSOR)
        ShowHint(reinterpret_cast<HWND>(wParam));
    else if (message == WM_TIMER && m_listening)
        OnTimer();
    else if (message == WM_COMMAND && m_listening)
        OnCommand(LOWORD(wParam), HIWORD(wParam));
    // Each message also goes on to the base class, whether or not it was used above.
    return CFilterPage::OnReceiveMessage(message, wParam, lParam);
}

bool CSettingsPage::AskForStreamInput() const
{
    VARIANT_BOOL stream = VARIANT_FALSE;
    m_writer->get_IsMPEG2Stream(&stream);
    return stream != VARIANT_FALSE;
}

void CSettingsPage::ShowFace()
{
    // Filling the controls sends the same notifications as a user's edits. With the flag cleared
    // they do not reach OnCommand, so the page is not marked as changed.
    m_listening = false;
    m_streamInput = AskForStreamInput();
    FillControls();
    if (!m_streamInput)
        HookFrameHelp();
    m_listening = true;
}

void CSettingsPage::OnTimer()
{
    if (AskForStreamInput() != m_streamInput)
        ShowFace();
    Refresh();
}

void CSettingsPage::ShowHint(HWND window)
{
    // Setting the same text at every move of the mouse would make the line flicker.
    const int id = GetParent(window) == Dialog() ? GetDlgCtrlID(window) : 0;
    // Only direct children of the dialog have a hint; for other windows the identifier is 0. The
    // exchange stores the new identifier and compares the old one in a single step.
    if (std::exchange(m_hintId, id) != id)
        SetDlgItemTextW(Dialog(), IDC_HINT, ModuleString(id).c_str());
}

void CSettingsPage::EnableItems(std::initializer_list<int> ids, bool enable) const
{
    for (int id : ids) {
        // Refresh comes here ten times a second, so a control already in the wanted state is left
        // alone and not redrawn.
        if (bool(IsWindowEnabled(Item(id))) != enable)
            EnableWindow(Item(id), enable);
    }
}

void CSettingsPage::ShowItems(std::initializer_list<int> ids, bool show) const
{
    for (int id : ids)
        ShowWindow(Item(id), show ? SW_SHOWNA : SW_HIDE);
}

} // namespace vorn
