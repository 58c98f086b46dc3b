#include "dshow/property_page.h"

#include "dshow/module.h"

namespace vorn {
namespace {

// Dialog units depend on the dialog's font, so only a dialog that exists knows its size in pixels.
HRESULT MeasureDialog(UINT dialogId, SIZE& size)
{
    const DLGPROC ignoreAll = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    const HWND dialog = CreateDialogW(ModuleInstance(), MAKEINTRESOURCEW(dialogId), GetDesktopWindow(), ignoreAll);
    if (!dialog)
        return E_FAIL;
    RECT area{};
    GetWindowRect(dialog, &area);
    DestroyWindow(dialog);
    size = {area.right - area.left, area.bottom - area.top};
    return S_OK;
}

} // namespace

CBasePropertyPage::CBasePropertyPage(IUnknown* outer, UINT dialogId, UINT titleId)
    : Implements(outer), m_dialogId(dialogId), m_titleId(titleId)
{}

CBasePropertyPage::~CBasePropertyPage()
{
    DestroyDialog();
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site)
{
    if (site && m_site)
        return E_UNEXPECTED;
    m_site = site;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info)
{
    RETURN_IF_FAILED(StoreResult(info, PROPPAGEINFO{}));
    info->cb = sizeof *info;
    RETURN_IF_FAILED(MeasureDialog(m_dialogId, info->size));
    return ComGuard([&] { return CopyToTaskMemory(ModuleString(m_titleId), &info->pszTitle); });
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    if (count > 1)
        return E_UNEXPECTED;
    if (count == 1 && (!objects || !objects[0]))
        return E_POINTER;

    return ComGuard([&] {
        if (std::exchange(m_connected, false))
            RETURN_IF_FAILED(OnDisconnect());
        if (count == 0)
            return S_OK;
        m_dirty = false;
        const HRESULT hr = OnConnect(*objects[0]);
        m_connected = hr == S_OK;
        return hr;
    });
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT area, BOOL /*modal*/)
{
    if (!area)
        return E_POINTER;
    if (!m_connected || m_dialog)
        return E_UNEXPECTED;
    if (!CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(m_dialogId), parent, DialogProcedure,
                            reinterpret_cast<LPARAM>(this)))
        return E_OUTOFMEMORY;

    // The frame's tab order then runs through the page's controls.
    SetWindowLongW(m_dialog, GWL_EXSTYLE, GetWindowLongW(m_dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    if (const HRESULT hr = ComGuard([&] { return OnActivate(); }); FAILED(hr)) {
        DestroyDialog();
        return hr;
    }
    Move(area);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate()
{
    if (!m_dialog)
        return E_UNEXPECTED;
    const HRESULT hr = ComGuard([&] { return OnDeactivate(); });
    DestroyDialog();
    return hr;
}

void CBasePropertyPage::DestroyDialog()
{
    if (!m_dialog)
        return;
    SetWindowLongPtrW(m_dialog, DWLP_USER, 0);
    // While the style is set, the frame would look for the next focus among controls that are going away.
    SetWindowLongW(m_dialog, GWL_EXSTYLE, GetWindowLongW(m_dialog, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
    DestroyWindow(std::exchange(m_dialog, nullptr));
}

STDMETHODIMP CBasePropertyPage::Show(UINT command)
{
    if (!m_dialog)
        return E_UNEXPECTED;
    if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_dialog, command);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT area)
{
    if (!area)
        return E_POINTER;
    if (!m_dialog)
        return E_UNEXPECTED;
    MoveWindow(m_dialog, area->left, area->top, area->right - area->left, area->bottom - area->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply()
{
    if (!m_connected)
        return E_UNEXPECTED;
    if (!m_dirty)
        return S_OK;
    const HRESULT hr = ComGuard([&] { return OnApplyChanges(); });
    m_dirty = hr != S_OK;
    return hr;
}

void CBasePropertyPage::SetDirty()
{
    m_dirty = true;
    if (m_site)
        m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<CBasePropertyPage*>(lParam)->m_dialog = dialog;
    }
    auto* const page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!page)
        return FALSE;

    INT_PTR result = FALSE;
    ComGuard([&] {
        result = page->OnReceiveMessage(message, wParam, lParam);
        return S_OK;
    });
    // A frame may destroy its window, and the page's with it, before it deactivates the page.
    if (message == WM_NCDESTROY)
        page->m_dialog = nullptr;
    return result;
}

} // namespace vorn
