#include "common/system/files.h"

#include "trace/system/handles.h"
#include "trace/system/hresult.h"

#include <vector>

namespace vorn {

HRESULT WriteNewFile(const wchar_t* path, const void* bytes, DWORD count)
{
    const UniqueHandle file(
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), bytes, count, &written, nullptr))
        return HResultFromLastError();
    return written == count ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

std::optional<std::wstring> CreateTemporaryFile(const std::wstring& folder, const wchar_t* prefix)
{
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(folder.c_str(), prefix, 0, name) == 0)
        return std::nullopt;
    return name;
}

std::optional<std::wstring> CreateTemporaryFile(const wchar_t* prefix)
{
    wchar_t folder[MAX_PATH + 1];
    return GetTempPathW(std::size(folder), folder) != 0 ? CreateTemporaryFile(folder, prefix) : std::nullopt;
}

bool FileExists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::uint64_t> ReadFileVersion(const wchar_t* path)
{
    std::vector<std::byte> resource(GetFileVersionInfoSizeW(path, nullptr));
    if (resource.empty() || !GetFileVersionInfoW(path, 0, DWORD(resource.size()), resource.data()))
        return std::nullopt;

    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(resource.data(), L"\\", &value, &size) || size < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto& info = *static_cast<const VS_FIXEDFILEINFO*>(value);
    return std::uint64_t(info.dwFileVersionMS) << 32 | info.dwFileVersionLS;
}

} // namespace vorn
