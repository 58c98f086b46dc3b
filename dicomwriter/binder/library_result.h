// The reason of a refusal by a companion library, whose storing calls answer only success or failure.
#pragma once

#include <windows.h>

#include <concepts>

namespace vorn {

// Makes the calls, which answer true for success, and gives the reason that the library left in the thread's last
// error: HRESULT_FROM_WIN32(ERROR_DISK_FULL) for a frame that the disk would not take. E_FAIL when it left none, as a
// missing entry point or a library of an older version does.
template <std::invocable Calls>
HRESULT LibraryResult(Calls calls)
{
    SetLastError(ERROR_SUCCESS);
    if (calls())
        return S_OK;
    const DWORD reason = GetLastError();
    return reason != ERROR_SUCCESS ? HRESULT_FROM_WIN32(reason) : E_FAIL;
}

} // namespace vorn
