#include "common/registry/source_registration.h"

#include "common/registry/registry.h"
#include "common/registry/value_lists.h"
#include "common/system/text.h"
#include "dshow/hresult.h"

namespace vorn {

namespace {

constexpr wchar_t kUsageCount[] = L"Usage Count";
constexpr wchar_t kSourceFilter[] = L"Source Filter";

std::wstring MediaTypeKeyName(const GUID& majorType, const GUID& subtype)
{
    return L"Media Type\\" + FormatGuidString(majorType) + L"\\" + FormatGuidString(subtype);
}

HRESULT RegisterExtension(const std::wstring& extension, const GUID& majorType, const GUID& subtype,
                          const CLSID& filter)
{
    UniqueKey key;
    RETURN_IF_FAILED(CreateKey(HKEY_CLASSES_ROOT, (L"Media Type\\Extensions\\" + extension).c_str(), KEY_WRITE, key));
    RETURN_IF_FAILED(SetStringValue(key.Get(), kSourceFilter, FormatGuidString(filter)));
    RETURN_IF_FAILED(SetStringValue(key.Get(), L"Media Type", FormatGuidString(majorType)));
    return SetStringValue(key.Get(), L"Subtype", FormatGuidString(subtype));
}

void AddToPlayerFileTypes(const MediaPlayerExtension& row)
{
    const std::wstring lists = L"SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\";
    const auto hasExtension = [&](const std::wstring& type) { return type.find(row.extension) != std::wstring::npos; };
    UniqueKey types;
    if (FAILED(OpenKey(HKEY_LOCAL_MACHINE, (lists + L"Types").c_str(), KEY_READ | KEY_WRITE, types)) ||
        !FindTextValues(types.Get(), hasExtension).empty())
        return;

    const std::wstring name = std::to_wstring(NextValueNumber(types.Get(), 1));
    SetStringValue(types.Get(), name.c_str(), row.type);
    RegSetStringValue(HKEY_LOCAL_MACHINE, (lists + L"Descriptions").c_str(), name.c_str(), row.description);
    RegSetStringValue(HKEY_LOCAL_MACHINE, (lists + L"MUIDescriptions").c_str(), name.c_str(), row.muiDescription);
}

void PermitPlayback(const wchar_t* extension)
{
    constexpr DWORD kDirectShowRuntime = 7;
    constexpr DWORD kPermissions = 15; // playback, folder drop, media CD and library
    UniqueKey extensions;
    if (FAILED(OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Extensions", KEY_WRITE,
                       extensions)))
        return;
    RegWriteDword(extensions.Get(), extension, L"Runtime", kDirectShowRuntime);
    RegWriteDword(extensions.Get(), extension, L"Permissions", kPermissions);
}

void UseVideoThumbnails(const std::wstring& extension)
{
    RegSetStringValue(HKEY_CLASSES_ROOT, (extension + L"\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}").c_str(),
                      nullptr, L"{c5a40261-cd64-4ccf-84cb-c394da41d590}");
}

} // namespace

HRESULT OpenMediaTypeKey(const GUID& majorType, const GUID& subtype, UniqueKey& key)
{
    return OpenKey(HKEY_CLASSES_ROOT, MediaTypeKeyName(majorType, subtype).c_str(), KEY_ALL_ACCESS, key);
}

HRESULT RegisterMediaTypeSourceFilter(const GUID& majorType, const GUID& subtype, const CLSID& filter, UniqueKey& key)
{
    UniqueKey opened;
    bool isNew = false;
    RETURN_IF_FAILED(
        CreateKey(HKEY_CLASSES_ROOT, MediaTypeKeyName(majorType, subtype).c_str(), KEY_ALL_ACCESS, opened, &isNew));
    const DWORD users = isNew ? 0 : RegQueryDwordValue(opened.Get(), kUsageCount, 1);
    RETURN_IF_FAILED(SetDwordValue(opened.Get(), kUsageCount, users + 1));
    RETURN_IF_FAILED(SetStringValue(opened.Get(), kSourceFilter, FormatGuidString(filter)));
    key = std::move(opened);
    return S_OK;
}

HRESULT UnregisterMediaTypeSourceFilter(const GUID& majorType, const GUID& subtype)
{
    const std::wstring name = MediaTypeKeyName(majorType, subtype);
    const DWORD users = RegReadDword(HKEY_CLASSES_ROOT, name.c_str(), kUsageCount, 1);
    if (users <= 1)
        return DeleteClassesRootKey(name.c_str());
    UniqueKey key;
    RETURN_IF_FAILED(OpenKey(HKEY_CLASSES_ROOT, name.c_str(), KEY_WRITE, key));
    return SetDwordValue(key.Get(), kUsageCount, users - 1);
}

HRESULT SetSourceFilterValue(const wchar_t* subkey, const CLSID& filter)
{
    UniqueKey key;
    RETURN_IF_FAILED(CreateKey(HKEY_CLASSES_ROOT, subkey, KEY_WRITE, key));
    return SetStringValue(key.Get(), kSourceFilter, FormatGuidString(filter));
}

HRESULT RegisterMediaPlayerExtensions(std::span<const MediaPlayerExtension> rows, const GUID& majorType,
                                      const GUID& subtype, const CLSID& filter)
{
    HRESULT result = S_OK;
    for (const MediaPlayerExtension& row : rows) {
        const HRESULT hr = RegisterExtension(row.extension, majorType, subtype, filter);
        if (SUCCEEDED(hr)) {
            AddToPlayerFileTypes(row);
            PermitPlayback(row.extension);
            UseVideoThumbnails(row.extension);
        } else if (SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}

} // namespace vorn
