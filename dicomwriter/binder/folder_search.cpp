// The choice of the folder from which the libraries are loaded.
#include "dicomwriter/binder/loader.h"

#include "common/system/text.h"

namespace vorn {
namespace {

constexpr wchar_t kLibraryPathKey[] = L"SOFTWARE\\Vornware, Inc.\\VORNSUITEPath";

// Later versions are taken only when there is no other.
constexpr LibraryVersion kNewestPreferred = {22, 0};

// The key's default value as text, whatever its type and length, and with no variable in it expanded.
std::optional<std::wstring> RecordedFolders()
{
    constexpr DWORD kAsItIs = RRF_RT_ANY | RRF_NOEXPAND;
    std::wstring folders(MAX_PATH, L'\0');
    for (;;) {
        auto size = static_cast<DWORD>(folders.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(HKEY_LOCAL_MACHINE, kLibraryPathKey, nullptr, kAsItIs, nullptr, folders.data(), &size);
        if (status == ERROR_SUCCESS)
            return folders.substr(0, wcsnlen(folders.data(), size / sizeof(wchar_t)));
        if (status != ERROR_MORE_DATA)
            return std::nullopt;
        folders.assign(size / sizeof(wchar_t) + 2, L'\0');
    }
}

bool IsListed(const std::wstring& folder, const CBufferList& names)
{
    for (const CBuffer* name = names.GetHead(); name; name = name->Next()) {
        if (EqualsIgnoringCase(folder, reinterpret_cast<const wchar_t*>(name->Data())))
            return true;
    }
    return false;
}

// A clearly fuller installation wins; between two of about the same size, the newer one.
bool IsBetter(const std::wstring& candidate, const std::wstring& chosen, const wchar_t* kernelName)
{
    const auto isClearlyMore = [](int count, int other) { return count > other * 12 / 10; };
    const int candidateFilters = CountFilterLibraries(candidate);
    const int chosenFilters = CountFilterLibraries(chosen);
    if (isClearlyMore(candidateFilters, chosenFilters))
        return true;
    if (isClearlyMore(chosenFilters, candidateFilters))
        return false;
    return CLoader_CompareDirVersions(candidate, chosen, kernelName) == 1;
}

} // namespace

bool CLoader::FindLibraryFile(std::wstring& folder, const wchar_t* kernelName, const wchar_t* fileFilterName,
                              const wchar_t* dicomName, bool checkVersion, const CBufferList& exclusions)
{
    const std::optional<std::wstring> recorded = RecordedFolders();
    if (!recorded)
        return false;

    const auto qualifies = [&](const std::wstring& candidate) {
        return !IsListed(candidate, exclusions) && CountFiles(candidate, kernelName) > 0 &&
               CountFiles(candidate, fileFilterName) > 0 && CountFiles(candidate, dicomName) > 0 &&
               (!checkVersion || KernelVersionInFolder(candidate, kernelName) <= kNewestPreferred);
    };

    bool chosen = false;
    for (const std::wstring& candidate : SplitFolderList(GetHostProgramFolder() + L';' + *recorded)) {
        if (qualifies(candidate) && (!chosen || IsBetter(candidate, folder, kernelName))) {
            folder = candidate;
            chosen = true;
        }
    }
    return chosen;
}

} // namespace vorn
