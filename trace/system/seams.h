// The calls whose effect lies outside the process. They go through these pointers so that tests can watch them.
#pragma once

#include <windows.h>

namespace vorn {

namespace seam {

inline constinit auto messageBox = +[](HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return MessageBoxW(owner, text, caption, type);
};

inline constinit auto shellExecute =
    +[](HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, const wchar_t* folder,
        int show) { return ShellExecuteW(owner, verb, file, parameters, folder, show); };

inline constinit auto debuggerOutput = +[](const char* text) { OutputDebugStringA(text); };

// -1 when the count cannot be read.
inline constinit auto processHandleCount = +[] {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? int(count) : -1;
};

} // namespace seam

inline int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return seam::messageBox(owner, text, caption, type);
}

inline void DebuggerOutput(const char* text)
{
    seam::debuggerOutput(text);
}

// The arguments and the result are those of ShellExecute: a value above 32 is success.
inline HINSTANCE ShellExecuteOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                  const wchar_t* folder, int show)
{
    return seam::shellExecute(owner, verb, file, parameters, folder, show);
}

HINSTANCE ShellExecuteOpenA(HWND owner, const char* verb, const char* file, const char* parameters, const char* folder,
                            int show);

} // namespace vorn
