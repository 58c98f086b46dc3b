// Helpers for a module's DllRegisterServer and DllUnregisterServer.
#pragma once

#include <windows.h>

namespace vorn {

// Whether the module may register the class: not when a file of a higher version serves it. When in doubt, it may.
bool RegisterServerWorker(HMODULE module, const CLSID& clsid);

// Whether the module may remove the class: not when another file that still exists serves it.
bool UnregisterServerWorker(HMODULE module, const CLSID& clsid);

HRESULT V_RegisterTypeLibrary(const wchar_t* path, bool showErrors);
HRESULT RegisterModuleTypeLibrary(HMODULE module, bool showErrors);
HRESULT UnregisterTypeLibrary(const GUID& library);

// Makes a ProgID such as "Name.Object.1" stand for the class.
HRESULT RegisterProgIdClass(const wchar_t* progId, const CLSID& clsid);

} // namespace vorn
