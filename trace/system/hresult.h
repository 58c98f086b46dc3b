// HRESULT for code that is also built without Windows.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace vorn {

// The calling thread's last Windows error as an HRESULT; S_OK when there is none.
inline HRESULT HResultFromLastError()
{
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error);
}

} // namespace vorn

#else

#include <cstdint>

namespace vorn {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

} // namespace vorn

#endif
