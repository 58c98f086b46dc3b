/*
 * Drives a property page with window messages sent to its controls, inside a frame that is never
 * shown. Controls looks up a control by its id, and Reach turns down a hidden or disabled one
 * before keys or characters go to it. OpenPage gets the page from its class factory, gives it a
 * site and the object, and then activates it; the destructor undoes these steps in reverse.
 * WhileModal covers a call that blocks in a dialog's own message loop, where a timer brings in the
 * user's part.
 */
#include "tests/dicomwriter/pages/open_page.h"

#include "dicomwriter/server/class_table.h"
#include "tests/support/test_graph.h"

#include <stdexcept>
#include <windowsx.h>

namespace vorn::test {

namespace {

// By its own style, because the frame is never shown: tests that run side by side would fight over the screen.
bool IsReachable(HWND control)
{
    return (GetWindowStyle(control) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

} // namespace

std::wstring Controls::Text(int id) const
{
    wchar_t text[1024] = L"";
    GetDlgItemTextW(m_dialog, id, text, std::size(text));
    return text;
}

std::vector<int> Controls::Usable() const
{
    std::vector<int> ids;
    // The z-order of a dialog's children is also their tab order, so this walk yields the ids as
    // the Tab key would visit them.
    for (HWND item = GetTopWindow(m_dialog); item; item = GetWindow(item, GW_HWNDNEXT)) {
        if (IsReachable(item) && GetWindowStyle(item) & WS_TABSTOP)
            ids.push_back(GetDlgCtrlID(item));
    }
    return ids;
}

HWND Controls::Reach(int id) const
{
    if (!IsReachable(Item(id)))
        throw std::runtime_error("the user cannot reach control " + std::to_string(id));
    SetFocus(Item(id));
    return Item(id);
}

void Controls::Click(int id) const
{
    // A button answers the space bar with a click when the key comes up, so Press has to send both
    // messages.
    Press(id, VK_SPACE);
}

void Controls::Press(int id, int key) const
{
    const HWND control = Reach(id);
    SendMessageW(control, WM_KEYDOWN, key, 0);
    SendMessageW(control, WM_KEYUP, key, 0);
}

void Controls::Type(int id, const std::wstring& text) const
{
    const HWND edit = Reach(id);
    // With everything selected, the first character replaces the old text.
    Edit_SetSel(edit, 0, -1);
    // An empty text would send nothing and leave the old one, so a backspace deletes the selection
    // instead.
    for (wchar_t character : text.empty() ? L"\b" : text)
        SendMessageW(edit, WM_CHAR, character, 0);
}

void Controls::Choose(int id, const std::wstring& item) const
{
    const HWND list = Reach(id);
    const int index = ComboBox_FindStringExact(list, -1, item.c_str());
    if (index == CB_ERR)
        throw std::runtime_error("the list has no such item");
    // Arrow keys make the list notify its parent, which setting the selection by message does not.
    // From item 3 to item 1 takes two Ups; with nothing selected the current index is -1, so item
    // 0 takes one Down.
    for (int steps = index - ComboBox_GetCurSel(list); steps != 0; steps += steps < 0 ? 1 : -1)
        Press(id, steps < 0 ? VK_UP : VK_DOWN);
}

void Controls::Point(int id, UINT mouseMessage) const
{
    // An id without a control, such as 0, stands for the dialog's own surface.
    const HWND window = Item(id) ? Item(id) : m_dialog;
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, mouseMessage));
}

void Controls::Tick() const
{
    MSG message{};
    // The condition looks at the message dispatched last, so the timer's handler has run by the
    // time the loop ends. It blocks until such a message comes, and also ends on WM_QUIT or an
    // error.
    while (!(message.message == WM_TIMER && message.hwnd == m_dialog) && GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}

class OpenPage::Site : public Implements<CUnknown, IPropertyPageSite> {
public:
    STDMETHODIMP OnStatusChange(DWORD flags) override
    {
        // Flags only accumulate, so a page that was once dirty still counts as such after Apply.
        status |= flags;
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

    DWORD status = 0;
};

OpenPage::OpenPage(REFCLSID pageClass, IUnknown* object)
    : m_frame(CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr)),
      m_site(MakeCom<Site>())
{
    ComPtr<IClassFactory> factory;
    Check(GetClassObject(g_Templates, pageClass, IID_PPV_ARGS(&factory)));
    Check(factory->CreateInstance(nullptr, IID_PPV_ARGS(&m_page)));
    Check(m_page->SetPageSite(m_site.Get()));
    Check(m_page->SetObjects(1, &object));
    Enter();
}

OpenPage::~OpenPage()
{
    // The page's dialog is a child of the frame, so it goes before the frame does. The result of
    // Deactivate is not checked, which lets a test close a page that it has already left.
    Leave();
    m_page->SetObjects(0, nullptr);
    m_page->SetPageSite(nullptr);
    DestroyWindow(m_frame);
}

bool OpenPage::OffersApply() const
{
    return m_site->status & PROPPAGESTATUS_DIRTY;
}

void OpenPage::Leave()
{
    m_page->Deactivate();
}

void OpenPage::Enter()
{
    RECT area;
    GetClientRect(m_frame, &area);
    Check(m_page->Activate(m_frame, &area, FALSE));
    // Activate creates the dialog anew, so the handle from before a Leave is stale.
    m_dialog = GetTopWindow(m_frame);
}

void WhileModal(const std::function<void()>& call, const std::function<void(HWND dialog)>& user)
{
    // A timer procedure cannot capture anything, hence the static pointer. It holds one user at a
    // time, so calls must not be nested.
    static const std::function<void(HWND)>* waitingUser;
    const TIMERPROC lookForDialog = [](HWND, UINT, UINT_PTR timer, DWORD) {
        for (HWND dialog = nullptr; (dialog = FindWindowExW(nullptr, dialog, WC_DIALOG, nullptr));) {
            if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId() && IsWindowVisible(dialog)) {
                // The timer stops first, because the user's part may dispatch messages and would
                // otherwise be started a second time.
                KillTimer(nullptr, timer);
                return (*waitingUser)(dialog);
            }
        }
    };
    waitingUser = &user;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, lookForDialog);
    call();
    // Ends the timer when the call returned without showing a dialog.
    KillTimer(nullptr, timer);
}

} // namespace vorn::test
