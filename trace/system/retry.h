// Bounded waiting, for what a thread that the end of the process has killed may never give back.
#pragma once

#include <windows.h>

namespace vorn {

// Repeats the attempt until it answers true, or the time (which may be INFINITE) is over.
template <typename Attempt>
bool RetryFor(DWORD timeoutMs, Attempt attempt)
{
    const ULONGLONG start = GetTickCount64();
    while (!attempt()) {
        if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs)
            return false;
        Sleep(1);
    }
    return true;
}

} // namespace vorn
