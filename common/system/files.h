// Small questions about files, and writing a file in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace vorn {

// Never overwrites: an existing file is a failure.
HRESULT WriteNewFile(const wchar_t* path, const void* bytes, DWORD count);

// The name of a new, empty file in that folder, or in the user's temporary one.
std::optional<std::wstring> CreateTemporaryFile(const std::wstring& folder, const wchar_t* prefix);
std::optional<std::wstring> CreateTemporaryFile(const wchar_t* prefix);

bool FileExists(const wchar_t* path);

// The file version of the version resource, major part in the top 16 bits, so that versions compare as numbers.
std::optional<std::uint64_t> ReadFileVersion(const wchar_t* path);

} // namespace vorn
