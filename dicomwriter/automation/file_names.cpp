/*
 * Checks the length of names and the start of a template file, showing a message for a name that
 * is too long or a file without the DICOM prefix. A template that cannot be opened is reported by
 * the result alone.
 */
#include "dicomwriter/automation/file_names.h"

#include "VXDicWrt2.h"
#include "dicomwriter/filter/reports.h"
#include "trace/system/handles.h"

#include <cwchar>
#include <string_view>

namespace vorn {
namespace {

// DICOM PS3.10, section 7.1.
constexpr LONG kPreambleSize = 128;
constexpr std::string_view kDicomPrefix = "DICM";

// MAX_PATH is 260 and counts the terminating null, so 259 characters fit and 260 do not.
bool NameFits(const wchar_t* name, const wchar_t* caption)
{
    if (!name || std::wcslen(name) < MAX_PATH)
        return true;
    ShowMessageBox(nullptr, L"File name exceeds 260 character", caption, MB_ICONWARNING | MB_TASKMODAL);
    return false;
}

// Reads from the current position, so the caller must first move past the preamble.
bool ReadsDicomPrefix(HANDLE file)
{
    char prefix[kDicomPrefix.size()] = {};
    DWORD read = 0;
    return ReadFile(file, prefix, sizeof prefix, &read, nullptr) && std::string_view(prefix, read) == kDicomPrefix;
}

} // namespace

bool TemplateNameFits(const wchar_t* name)
{
    return NameFits(name, L"VORN DICOM File (2.0) Writer");
}

bool OutputNameFits(const wchar_t* name)
{
    return NameFits(name, L"VORN DICOM File Writer (2.0)");
}

HRESULT CheckTemplateFile(const wchar_t* name)
{
    // Sharing is refused, so a file that another handle holds open counts as not opened.
    const UniqueHandle file(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return VXMM_S_TEMPLATE_NOT_OPENED;
    if (SetFilePointer(file.Get(), kPreambleSize, nullptr, FILE_BEGIN) != kPreambleSize) {
        ShowError(L"The input template file is not a DICOM file");
        return VXMM_S_TEMPLATE_NOT_DICOM;
    }
    // Seeking beyond the end succeeds, so short files are caught here: one of 130 bytes yields two
    // characters, which cannot equal the prefix.
    if (!ReadsDicomPrefix(file.Get())) {
        ShowError(L"The input template file is not a DICOM file\nor can't read file");
        return VXMM_S_TEMPLATE_NOT_DICOM;
    }
    return S_OK;
}

} // namespace vorn
