// The DLL or program that this code is linked into.
#pragma once

#include <windows.h>

#include <string>

namespace vorn {

HINSTANCE ModuleInstance();

// Empty when it cannot be had.
std::wstring ModulePath();

// A string resource of the module; empty when there is none.
std::wstring ModuleString(UINT id);

} // namespace vorn
