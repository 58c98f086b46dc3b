// Small questions about files and modules, and writing a file in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace vorn {

// Never overwrites: an existing file is a failure.
HRESULT WriteNewFile(const wchar_t* path, const void* bytes, DWORD count);

bool FileExists(const wchar_t* path);

// The file version of the version resource, major part in the top 16 bits, so that versions compare as numbers.
std::optional<std::uint64_t> ReadFileVersion(const wchar_t* path);

// The module that this code is linked into.
HMODULE ThisModule();

// The full name of a module's file (null: the program's); empty when it cannot be had.
std::wstring ModulePath(HMODULE module);

} // namespace vorn
