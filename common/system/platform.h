// Small questions to Windows, and small services of it.
#pragma once

#include <unknwn.h>
#include <windows.h>

namespace vorn {

enum WindowsVersionCode {
    kOtherWindows = 0,
    kWindowsXp = 1,
    kWindows7 = 4,
    kWindows8 = 5,
    kWindows81 = 6,
    kWindows10 = 7,
};

WindowsVersionCode GetWindowsVersionCode();
WindowsVersionCode GetWindowsVersionCode(const OSVERSIONINFOEXW& version);

HRESULT IsServerInstallation(bool& server);

inline constexpr UINT kPrivateMessage = WM_USER + 1000;

// Dispatches the calling thread's queued kPrivateMessage messages, and leaves all others queued.
void DispatchPrivateMessages();

// ReplaceYearPlaceholder on a control's text; E_FAIL when it has none.
HRESULT UpdateDialogItemYear(HWND dialog, int item);

// What AddRef answers, so one more than the references held. For traces only.
ULONG GetRefCount(IUnknown* object);

} // namespace vorn
