// The DLL or program that this code is linked into.
#pragma once

#include <windows.h>

#include <string>

namespace vorn {

HINSTANCE ModuleInstance();

// The full name of a module's file (null: the program's); empty when it cannot be had.
std::wstring ModulePath(HMODULE module = ModuleInstance());

// A string resource of the module; empty when there is none.
std::wstring ModuleString(UINT id);

} // namespace vorn
