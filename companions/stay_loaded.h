// Keeps a companion library in the process once it has done real work.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace vorn {

// Every writer loads and unloads the libraries. But the statically linked runtime takes a thread-local storage slot
// when first used and never gives it back, so a host would run out of slots after about a thousand writers. An
// application's data set may also outlive the writer.
inline void StayLoaded()
{
#ifdef _WIN32
    static constexpr wchar_t kInThisModule = 0;
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, &kInThisModule, &module);
#endif
}

} // namespace vorn
