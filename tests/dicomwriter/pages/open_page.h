// Works the controls of a property page as a user does, through the keyboard and mouse messages that they get.
#pragma once

#include "dshow/unknown.h"

#include <functional>
#include <ocidl.h>
#include <string>
#include <vector>

namespace vorn::test {

// The controls of a dialog. Working one that is hidden or disabled throws.
class Controls {
public:
    explicit Controls(HWND dialog = nullptr) : m_dialog(dialog) {}

    HWND Dialog() const { return m_dialog; }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    std::wstring Text(int id) const;

    // The controls that the user can reach, in their tab order.
    std::vector<int> Usable() const;

    void Click(int id) const;
    void Press(int id, int key) const;
    void Type(int id, const std::wstring& text) const;
    void Choose(int id, const std::wstring& item) const;

    void Point(int id, UINT mouseMessage = WM_MOUSEMOVE) const;

    // Dispatches messages until the page's timer has fired.
    void Tick() const;

protected:
    HWND m_dialog;

private:
    HWND Reach(int id) const;
};

// A page of the code linked into the test program, in a frame of the test's own.
class OpenPage : public Controls {
public:
    OpenPage(REFCLSID pageClass, IUnknown* object);
    ~OpenPage();

    IPropertyPage* operator->() const { return m_page.Get(); }
    HWND Frame() const { return m_frame; }

    // Whether the frame has been told to offer its Apply button.
    bool OffersApply() const;

    // As when the user goes to another tab, and comes back.
    void Leave();
    void Enter();

private:
    class Site;

    const HWND m_frame;
    const ComPtr<Site> m_site;
    ComPtr<IPropertyPage> m_page;
};

// Runs a call that shows a modal dialog, and has the user act on that dialog, which they must close.
void WhileModal(const std::function<void()>& call, const std::function<void(HWND dialog)>& user);

} // namespace vorn::test
