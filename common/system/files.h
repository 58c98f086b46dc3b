// Small questions about files, and writing a file in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <windows.h>

namespace vorn {

// Never overwrites: an existing file is a failure.
HRESULT WriteNewFile(const wchar_t* path, const void* bytes, DWORD count);

bool FileExists(const wchar_t* path);

// The file version of the version resource, major part in the top 16 bits, so that versions compare as numbers.
std::optional<std::uint64_t> ReadFileVersion(const wchar_t* path);

} // namespace vorn
