#include "dicomwriter/binder/library_file.h"

#include "companions/include/vorn_companions.h"

#include <algorithm>
#include <cstddef>

namespace vorn {
namespace {

// The longest path or environment variable that Windows has, with its terminator.
constexpr DWORD kLongestText = 32768;

// Calls one of the system's functions that fill a buffer and return the length, or the size they need.
template <class Query>
std::wstring ReadWhole(Query query)
{
    std::wstring text(kLongestText, L'\0');
    DWORD length = query(text.data(), static_cast<DWORD>(text.size()));
    while (length >= text.size()) {
        text.resize(text.size() * 2);
        length = query(text.data(), static_cast<DWORD>(text.size()));
    }
    text.resize(length);
    return text;
}

std::wstring ModulePath(HMODULE module)
{
    return ReadWhole([module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

std::wstring SearchPathVariable()
{
    return ReadWhole([](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"PATH", buffer, size); });
}

std::wstring InFolder(const std::wstring& folder, const wchar_t* name)
{
    return folder + (folder.ends_with(L'\\') ? L"" : L"\\") + name;
}

// The four parts of a file version, the most significant in the top 16 bits.
std::optional<uint64_t> FileVersion(const std::wstring& path)
{
    const DWORD resourceSize = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    const auto resource = std::make_unique<std::byte[]>(resourceSize);
    if (resourceSize == 0 || !GetFileVersionInfoW(path.c_str(), 0, resourceSize, resource.get()))
        return std::nullopt;

    void* block = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(resource.get(), L"\\", &block, &size) || size < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto& info = *static_cast<const VS_FIXEDFILEINFO*>(block);
    return uint64_t{info.dwFileVersionMS} << 32 | info.dwFileVersionLS;
}

} // namespace

void* FindEntryPoint(const LoadedLibrary& library, const char* name)
{
    return library ? reinterpret_cast<void*>(GetProcAddress(library.get(), name)) : nullptr;
}

FolderList SplitFolderList(const std::wstring& list)
{
    FolderList folders;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(L';', start), list.size());
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::wstring GetHostProgramFolder()
{
    const std::wstring program = ModulePath(nullptr);
    return program.substr(0, program.rfind(L'\\') + 1);
}

int CountFiles(const std::wstring& folder, const wchar_t* pattern)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(InFolder(folder, pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 1;
    while (FindNextFileW(search, &found))
        ++count;
    FindClose(search);
    return count;
}

int CountFilterLibraries(const std::wstring& folder)
{
    return CountFiles(folder, L"VF*.dll");
}

LoadedLibrary LoadLibraryFromFolder(const wchar_t* name, const std::wstring& folder)
{
    return LoadedLibrary(LoadLibraryW(InFolder(folder, name).c_str()));
}

LoadedLibrary LoadNewestLibraryOnPath(const wchar_t* name)
{
    LoadedLibrary best;
    uint64_t bestVersion = 0;
    for (const std::wstring& folder : SplitFolderList(SearchPathVariable())) {
        LoadedLibrary copy = LoadLibraryFromFolder(name, folder);
        if (!copy)
            continue;
        const uint64_t version = FileVersion(ModulePath(copy.get())).value_or(0);
        if (!best || version > bestVersion) {
            best = std::move(copy);
            bestVersion = version;
        }
    }
    return best ? std::move(best) : LoadedLibrary(LoadLibraryW(name));
}

void GetFileVersionNumbers(const std::wstring& path, int32_t& major, int32_t& minor)
{
    if (const std::optional<uint64_t> version = FileVersion(path)) {
        major = HIWORD(*version >> 32);
        minor = LOWORD(*version >> 32);
    }
}

std::optional<LibraryVersion> AskKernelVersion(const LoadedLibrary& kernel)
{
    const auto versionInfo = reinterpret_cast<decltype(&V_VersionInfo)>(FindEntryPoint(kernel, "V_VersionInfo"));
    if (!versionInfo)
        return std::nullopt;
    for (const uint32_t size : {V_VERSION_INFO_SHORT_SIZE, V_VERSION_INFO_SIZE}) {
        VVersionInfo info{};
        if (versionInfo(&info, size) == 1)
            return LibraryVersion{info.majorVersion, info.minorVersion};
    }
    return std::nullopt;
}

LibraryVersion KernelVersionInFolder(const std::wstring& folder, const wchar_t* name)
{
    LibraryVersion version = AskKernelVersion(LoadLibraryFromFolder(name, folder)).value_or(LibraryVersion{});
    if (version.major == 0)
        GetFileVersionNumbers(InFolder(folder, name), version.major, version.minor);
    return version;
}

int CLoader_CompareDirVersions(const std::wstring& folderA, const std::wstring& folderB, const wchar_t* name)
{
    const LibraryVersion a = KernelVersionInFolder(folderA, name);
    const LibraryVersion b = KernelVersionInFolder(folderB, name);
    return a > b ? 1 : a < b ? -1 : 0;
}

} // namespace vorn
