// Single library files: loading them, and telling which of two copies is the newer.
#pragma once

#include "trace/system/handles.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct LibraryVersion {
    int32_t major = 0;
    int32_t minor = 0;

    // NOLINTNEXTLINE(modernize-use-nullptr): the check takes the defaulted comparison's own 0 for a pointer.
    auto operator<=>(const LibraryVersion&) const = default;
};

void* FindEntryPoint(const UniqueModule& library, const char* name);

// The entries of a list with ";" between them, without the empty ones.
std::vector<std::wstring> SplitFolderList(const std::wstring& list);

// The folder of the program that started the process, ending in a backslash; empty when it cannot be had.
std::wstring GetHostProgramFolder();

// The number of files in the folder that match a name or pattern.
int CountFiles(const std::wstring& folder, const wchar_t* pattern);
int CountFilterLibraries(const std::wstring& folder);

UniqueModule LoadLibraryFromFolder(const wchar_t* name, const std::wstring& folder);

// The copy with the highest file version along PATH; without one, whatever the system's own search finds.
UniqueModule LoadNewestLibraryOnPath(const wchar_t* name);

// From the file's version resource. The outputs stay as they are when it cannot be read.
void GetFileVersionNumbers(const std::wstring& path, int32_t& major, int32_t& minor);

// What a kernel answers to V_VersionInfo, in either size of the block.
std::optional<LibraryVersion> AskKernelVersion(const UniqueModule& kernel);

// What the kernel in a folder answers, else its file version, else 0.0.
LibraryVersion KernelVersionInFolder(const std::wstring& folder, const wchar_t* name);

// 1 when the library in folder A is newer than that in folder B, -1 when it is older, 0 when they are equal.
int CLoader_CompareDirVersions(const std::wstring& folderA, const std::wstring& folderB, const wchar_t* name);

} // namespace vorn
