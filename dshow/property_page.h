// A property page that shows a dialog resource of this module inside a property frame.
#pragma once

#include "dshow/unknown.h"

#include <ocidl.h>
#include <olectl.h>

namespace vorn {

class CBasePropertyPage : public Implements<CUnknown, IPropertyPage> {
public:
    // The dialog must have the style WS_CHILD; `titleId` is a string resource.
    CBasePropertyPage(IUnknown* outer, UINT dialogId, UINT titleId);
    ~CBasePropertyPage() override;

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT area, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT command) override;
    STDMETHODIMP Move(LPCRECT area) override;
    STDMETHODIMP IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

protected:
    // The page is given the object that it edits, and later loses it.
    virtual HRESULT OnConnect(IUnknown& /*object*/) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    // The dialog has been created, and is about to be destroyed.
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    // Called for a dirty page only. S_OK makes it clean.
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // The dialog procedure, from WM_INITDIALOG on.
    virtual INT_PTR OnReceiveMessage(UINT /*message*/, WPARAM, LPARAM) { return FALSE; }

    // Null while the page is not active.
    HWND Dialog() const { return m_dialog; }
    // Also tells the frame, which then offers its Apply button.
    void SetDirty();

private:
    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void DestroyDialog();

    const UINT m_dialogId;
    const UINT m_titleId;
    ComPtr<IPropertyPageSite> m_site;
    HWND m_dialog = nullptr;
    bool m_connected = false;
    bool m_dirty = false;
};

} // namespace vorn
