/*
 * Loads a set of three libraries, all or none, and binds the entry points to it. EnsureLoaded
 * works through the folders that ChooseFolder offers, then tries the current set along PATH, and
 * last the set of version 15. LoadSet completes a set before Activate replaces the active one, so
 * a failed attempt leaves the earlier binding as it was. The version handed to Activate decides
 * which entry points are bound.
 */
#include "dicomwriter/binder/loader.h"

namespace vorn {
namespace {

constexpr uint32_t kOldSetVersion = 15;
constexpr uint32_t kFallbackVersion = 16;
constexpr uint32_t kFirstLongInfoVersion = 19;

// The version as which a kernel of the current set is bound.
uint32_t VersionToBind(const UniqueModule& kernel)
{
    const auto major = static_cast<uint32_t>(AskKernelVersion(kernel).value_or(LibraryVersion{}).major);
    const bool known = std::ranges::find(kLibraryVersions, major) != kLibraryVersions.end();
    // Version 15 stands for the other set, and GetDllSuffix tells the two apart by it. A kernel of
    // the current set that reports 15, an unknown major or nothing is therefore bound as 16.
    return known && major != kOldSetVersion ? major : kFallbackVersion;
}

bool Exclude(const std::wstring& folder, CBufferList& exclusions)
{
    auto name = std::make_unique<CBuffer>();
    // The size is in bytes and includes the terminator, which IsListed relies on: a name of 7
    // characters takes 16 bytes.
    if (FAILED(name->Set(folder.c_str(), static_cast<int>((folder.size() + 1) * sizeof(wchar_t)))))
        return false;
    exclusions.AddTail(std::move(name));
    return true;
}

} // namespace

struct CLoader::FileNames {
    const wchar_t* fileFilter; // marks a folder as an installation, but is never loaded
    // Indexed by Library, so the names must stand in the order of that enum.
    std::array<const wchar_t*, LibraryCount> loaded;

    static const FileNames kCurrent;
    static const FileNames kOld;
};

const CLoader::FileNames CLoader::FileNames::kCurrent = {L"VXFILU.DLL", {L"VXKRNU.DLL", L"VXDICU.DLL", L"VFQZRU.DLL"}};
const CLoader::FileNames CLoader::FileNames::kOld = {L"VXFIL15U.DLL",
                                                     {L"VXKRN15U.DLL", L"VXDIC15U.DLL", L"VFQZR15U.DLL"}};

CLoader::CLoader()
{
    EnsureLoaded();
}

bool CLoader::EnsureLoaded()
{
    if (m_version != 0)
        return true;

    CBufferList exclusions;
    std::wstring folder;
    while (ChooseFolder(folder, FileNames::kCurrent, exclusions)) {
        if (LoadLibraries(folder, true))
            return true;
        // A folder that cannot be excluded would be chosen again without end, so the search stops
        // here and turns to the old set.
        if (!Exclude(folder, exclusions))
            return LoadLibraries15(folder);
    }
    return LoadLibraries(folder, false) || LoadLibraries15(folder);
}

bool CLoader::LoadLibraries(const std::wstring& folder, bool useFolder)
{
    // Held until the binding is complete. The mutex is not recursive, so LoadLibraries and
    // LoadLibraries15 must not call each other.
    const std::lock_guard lock(m_loadLock);
    std::optional<Libraries> libraries = LoadSet(FileNames::kCurrent, folder, useFolder);
    if (!libraries)
        return false;
    // The kernel has to be asked before the set is moved away.
    const uint32_t version = VersionToBind((*libraries)[Kernel]);
    Activate(std::move(*libraries), version);
    return true;
}

bool CLoader::LoadLibraries15(std::wstring& folder)
{
    const std::lock_guard lock(m_loadLock);
    const bool useFolder = ChooseFolder(folder, FileNames::kOld, CBufferList());
    std::optional<Libraries> libraries = LoadSet(FileNames::kOld, folder, useFolder);
    if (!libraries)
        return false;
    Activate(std::move(*libraries), kOldSetVersion);
    return true;
}

const wchar_t* CLoader::GetDllSuffix() const
{
    return m_version == kOldSetVersion ? L"15U.DLL" : L"U.DLL";
}

bool CLoader::ChooseFolder(std::wstring& folder, const FileNames& names, const CBufferList& exclusions)
{
    const auto find = [&](bool checkVersion) {
        return FindLibraryFile(folder, names.loaded[Kernel], names.fileFilter, names.loaded[Dicom], checkVersion,
                               exclusions);
    };
    // With 21.0 and 23.0 installed, the first pass finds 21.0; 23.0 gets its turn once 21.0 is
    // excluded.
    return find(true) || find(false);
}

std::optional<CLoader::Libraries> CLoader::LoadSet(const FileNames& names, const std::wstring& folder, bool useFolder)
{
    Libraries libraries;
    for (const Library library : {Kernel, Dicom, Compression}) {
        const wchar_t* const name = names.loaded[library];
        libraries[library] = useFolder ? LoadLibraryFromFolder(name, folder) : LoadNewestLibraryOnPath(name);
        // Returning here releases the libraries of the set that were loaded before this one.
        if (!libraries[library])
            return std::nullopt;
    }
    return libraries;
}

void CLoader::Activate(Libraries libraries, uint32_t version)
{
    // This releases any earlier set, whose entry points stay bound until the loop of binds below
    // has replaced them.
    m_libraries = std::move(libraries);
    m_version = version;

    const auto bind = [this](dispatch::Binding& dispatcher, const char* name, Library library, uint32_t firstVersion) {
        // An entry point that is newer than the bound version gets null even if the library
        // exports it.
        dispatcher.Bind(m_version >= firstVersion ? FindEntryPoint(m_libraries[library], name) : nullptr, m_version);
    };
#define VORN_BIND(name, library, firstVersion, ...) bind(name, #name, library, firstVersion);
    VORN_ENTRY_POINTS(VORN_BIND)
#undef VORN_BIND
}

LibraryVersion CLoader::ReportedVersion() const
{
    VVersionInfo info{};
    const uint32_t size = m_version >= kFirstLongInfoVersion ? V_VERSION_INFO_SIZE : V_VERSION_INFO_SHORT_SIZE;
    if (V_VersionInfo(&info, size) == 1)
        return {info.majorVersion, info.minorVersion};
    // A kernel that gives no answer is reported by its bound version, such as 16.0.
    return {static_cast<int32_t>(m_version), 0};
}

} // namespace vorn
