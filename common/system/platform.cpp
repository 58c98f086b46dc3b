#include "common/system/platform.h"

#include "common/registry/registry.h"
#include "common/system/text.h"

namespace vorn {

WindowsVersionCode GetWindowsVersionCode()
{
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) ? GetWindowsVersionCode(version) : kOtherWindows;
}

WindowsVersionCode GetWindowsVersionCode(const OSVERSIONINFOEXW& version)
{
    const auto is = [&](DWORD major, DWORD minor) {
        return version.dwMajorVersion == major && version.dwMinorVersion == minor;
    };
    if (version.dwMajorVersion == 10)
        return kWindows10;
    if (is(6, 3))
        return kWindows81;
    if (is(6, 2))
        return kWindows8;
    if (is(6, 1))
        return kWindows7;
    if (is(5, 1) || (is(5, 2) && version.wProductType == VER_NT_WORKSTATION))
        return kWindowsXp;
    return kOtherWindows;
}

HRESULT IsServerInstallation(bool& server)
{
    std::wstring type;
    const HRESULT hr = RegReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                     L"InstallationType", type);
    server = EqualsIgnoringCase(type, L"server");
    return hr;
}

void DispatchPrivateMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, kPrivateMessage, kPrivateMessage, PM_REMOVE)) {
        // WM_QUIT passes every filter, and belongs to the application's own loop.
        if (message.message == WM_QUIT)
            return PostQuitMessage(int(message.wParam));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HRESULT UpdateDialogItemYear(HWND dialog, int item)
{
    constexpr int kTextSize = 512;
    wchar_t text[kTextSize];
    if (GetDlgItemTextW(dialog, item, text, kTextSize) == 0)
        return E_FAIL;
    wchar_t updated[2 * kTextSize];
    ReplaceYearPlaceholder(text, updated, sizeof updated);
    SetDlgItemTextW(dialog, item, updated);
    return S_OK;
}

ULONG GetRefCount(IUnknown* object)
{
    const ULONG count = object->AddRef();
    object->Release();
    return count;
}

} // namespace vorn
