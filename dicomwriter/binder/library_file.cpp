/*
 * Gives the choice of a library set its facts: folder lists, file counts, loaded modules and
 * versions. A version is asked of the loaded kernel first and read from the file's resource only
 * when that answer is absent or has major 0. No state is shared between the functions, and a
 * loaded module belongs to the UniqueModule that is returned.
 */
#include "dicomwriter/binder/library_file.h"

#include "common/system/files.h"
#include "common/system/text.h"
#include "companions/include/vorn_companions.h"
#include "dshow/module.h"

namespace vorn {
namespace {

std::wstring SearchPathVariable()
{
    // The result is the length when the text fits, and else the size needed; another thread may change it meanwhile.
    std::wstring path;
    // For a PATH of 500 characters the first call, with room for one, returns 501; the buffer
    // grows to 502 and the second call returns 500, which ends the loop. A missing variable
    // returns 0 and gives an empty text.
    DWORD length = 0;
    do {
        path.resize(length + 1);
        length = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    } while (length >= path.size());
    path.resize(length);
    return path;
}

std::wstring InFolder(const std::wstring& folder, const wchar_t* name)
{
    // An empty folder would name the root of the current drive, so callers must not pass one.
    return folder + (folder.ends_with(L'\\') ? L"" : L"\\") + name;
}

} // namespace

void* FindEntryPoint(const UniqueModule& library, const char* name)
{
    return library ? reinterpret_cast<void*>(GetProcAddress(library.Get(), name)) : nullptr;
}

std::vector<std::wstring> SplitFolderList(const std::wstring& list)
{
    std::vector<std::wstring> folders = SplitFields(list, L';');
    std::erase(folders, L"");
    return folders;
}

std::wstring GetHostProgramFolder()
{
    const std::wstring program = ModulePath(nullptr);
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which makes the result empty.
    return program.substr(0, program.rfind(L'\\') + 1);
}

int CountFiles(const std::wstring& folder, const wchar_t* pattern)
{
    WIN32_FIND_DATAW found;
    const UniqueSearch search(FindFirstFileW(InFolder(folder, pattern).c_str(), &found));
    if (!search)
        return 0;
    int count = 1;
    while (FindNextFileW(search.Get(), &found))
        ++count;
    return count;
}

int CountFilterLibraries(const std::wstring& folder)
{
    return CountFiles(folder, L"VF*.dll");
}

UniqueModule LoadLibraryFromFolder(const wchar_t* name, const std::wstring& folder)
{
    return UniqueModule(LoadLibraryW(InFolder(folder, name).c_str()));
}

UniqueModule LoadNewestLibraryOnPath(const wchar_t* name)
{
    UniqueModule best;
    uint64_t bestVersion = 0;
    for (const std::wstring& folder : SplitFolderList(SearchPathVariable())) {
        UniqueModule copy = LoadLibraryFromFolder(name, folder);
        if (!copy)
            continue;
        const uint64_t version = ReadFileVersion(ModulePath(copy.Get()).c_str()).value_or(0);
        // The first copy is taken even with version 0, as an unreadable version counts; after that
        // only a strictly higher one wins, so the earlier folder keeps a tie.
        if (!best || version > bestVersion) {
            best = std::move(copy);
            bestVersion = version;
        }
    }
    return best ? std::move(best) : UniqueModule(LoadLibraryW(name));
}

void GetFileVersionNumbers(const std::wstring& path, int32_t& major, int32_t& minor)
{
    if (const std::optional<uint64_t> version = ReadFileVersion(path.c_str())) {
        // The upper 32 bits hold major and minor: 0x00160001 gives 22 and 1.
        major = HIWORD(*version >> 32);
        minor = LOWORD(*version >> 32);
    }
}

std::optional<LibraryVersion> AskKernelVersion(const UniqueModule& kernel)
{
    const auto versionInfo = reinterpret_cast<decltype(&V_VersionInfo)>(FindEntryPoint(kernel, "V_VersionInfo"));
    if (!versionInfo)
        return std::nullopt;
    // The block is zeroed anew for each size, so a refused call leaves nothing behind for the
    // next.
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
    // Major 0 covers a kernel that did not load, lacks the entry point or refused both sizes.
    if (version.major == 0)
        GetFileVersionNumbers(InFolder(folder, name), version.major, version.minor);
    return version;
}

int CLoader_CompareDirVersions(const std::wstring& folderA, const std::wstring& folderB, const wchar_t* name)
{
    const LibraryVersion a = KernelVersionInFolder(folderA, name);
    const LibraryVersion b = KernelVersionInFolder(folderB, name);
    // Major counts before minor, so 22.0 is newer than 21.9.
    return a > b ? 1 : a < b ? -1 : 0;
}

} // namespace vorn
