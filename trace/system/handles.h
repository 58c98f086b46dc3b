// Owners of Windows handles.
#pragma once

#include "trace/system/owner.h"

#include <windows.h>

namespace vorn {

// Null and INVALID_HANDLE_VALUE both mean "none", for the calls that answer either.
struct HandleCloser {
    static HANDLE Adopt(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

struct SearchCloser {
    static HANDLE Adopt(HANDLE handle) { return HandleCloser::Adopt(handle); }
    void operator()(HANDLE search) const { FindClose(search); }
};

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

struct ModuleCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

struct ViewCloser {
    void operator()(const void* view) const { UnmapViewOfFile(view); }
};

using UniqueHandle = Owner<HANDLE, HandleCloser>;
using UniqueKey = Owner<HKEY, KeyCloser>;
using UniqueModule = Owner<HMODULE, ModuleCloser>;
using UniqueSearch = Owner<HANDLE, SearchCloser>; // of FindFirstFileW
template <typename Contents>
using UniqueView = Owner<Contents*, ViewCloser>; // of MapViewOfFile

} // namespace vorn
