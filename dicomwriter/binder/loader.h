// The binder: finds and loads the companion libraries, and offers their entry points under their own names.
#pragma once

#include "common/buffers/buffer_list.h"
#include "dicomwriter/binder/entry_points.h"
#include "dicomwriter/binder/library_file.h"

#include <mutex>

namespace vorn {

// Construction never fails: a binder that found no libraries has version 0, and its dispatchers give their absent-entry
// results. The binding is made once, before the binder is shared, so the dispatchers take no lock.
class CLoader : public dispatch::EntryPoints {
public:
    CLoader();
    virtual ~CLoader() = default;

    // Searches and loads unless a version is active already.
    bool EnsureLoaded();

    // Loads the current set from a folder, or else from along PATH.
    bool LoadLibraries(const std::wstring& folder, bool useFolder);

    // Searches for the set of version 15, which has names of its own, and loads it.
    bool LoadLibraries15(std::wstring& folder);

    // Chooses among the host program's folder and those that the installation recorded. Each buffer of
    // `exclusions` holds the terminated name of a folder to pass over.
    static bool FindLibraryFile(std::wstring& folder, const wchar_t* kernelName, const wchar_t* fileFilterName,
                                const wchar_t* dicomName, bool checkVersion, const CBufferList& exclusions);

    // One of kLibraryVersions, or 0 when nothing is loaded.
    uint32_t GetVersion() const { return m_version; }

    // The major and minor version as the kernel reports them.
    int32_t GetRasterVersion() const { return ReportedVersion().major; }
    int32_t GetVersionInfoValue() const { return ReportedVersion().minor; }

    bool HasGetBinaryValue2() const { return V_DicomGetBinaryValue2.IsBound(); }
    const wchar_t* GetDllSuffix() const;

private:
    struct FileNames;

    enum Library {
        Kernel,
        Dicom,
        Compression,
        LibraryCount
    };
    using Libraries = std::array<UniqueModule, LibraryCount>;

    static bool ChooseFolder(std::wstring& folder, const FileNames& names, const CBufferList& exclusions);
    static std::optional<Libraries> LoadSet(const FileNames& names, const std::wstring& folder, bool useFolder);
    void Activate(Libraries libraries, uint32_t version);
    LibraryVersion ReportedVersion() const;

    std::mutex m_loadLock;
    uint32_t m_version = 0;
    Libraries m_libraries;
};

} // namespace vorn
