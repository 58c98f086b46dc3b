#include "common/registry/server_registration.h"

#include "common/registry/registry.h"
#include "common/system/files.h"
#include "common/system/text.h"
#include "dshow/com_ptr.h"
#include "dshow/module.h"
#include "trace/hresult_text.h"
#include "trace/system/seams.h"
#include "trace/trace.h"

namespace vorn {

namespace {

// The file that is registered for the class, if that exists and is known not to be the module's own.
std::optional<std::wstring> OtherServer(HMODULE module, const CLSID& clsid)
{
    const std::wstring key = L"CLSID\\" + FormatGuidString(clsid) + L"\\InprocServer32";
    std::wstring registered;
    if (FAILED(RegReadString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, registered)) || !FileExists(registered.c_str()))
        return std::nullopt;
    const std::wstring own = ModulePath(module);
    if (own.empty() || EqualsIgnoringCase(own, registered))
        return std::nullopt;
    return registered;
}

void ShowError(const std::wstring& text)
{
    ShowMessageBox(nullptr, text.c_str(), L"Error", MB_OK);
}

} // namespace

bool RegisterServerWorker(HMODULE module, const CLSID& clsid)
{
    const std::optional<std::wstring> other = OtherServer(module, clsid);
    if (!other)
        return true;
    const auto otherVersion = ReadFileVersion(other->c_str());
    const auto ownVersion = ReadFileVersion(ModulePath(module).c_str());
    return !otherVersion || !ownVersion || *otherVersion <= *ownVersion;
}

bool UnregisterServerWorker(HMODULE module, const CLSID& clsid)
{
    return !OtherServer(module, clsid);
}

HRESULT V_RegisterTypeLibrary(const wchar_t* path, bool showErrors)
{
    ComPtr<ITypeLib> library;
    if (const HRESULT hr = LoadTypeLib(path, &library); FAILED(hr)) {
        TraceFormat("\nV_RegisterTypeLibrary: LoadTypeLib failed 0x%08lx", hr);
        if (showErrors)
            ShowError(L"Failed " + ToWide(GetHResultTextIfTracing(hr)) + L" to register type library: " + path);
        return hr;
    }

    const HRESULT hr = RegisterTypeLib(library.Get(), const_cast<wchar_t*>(path), nullptr);
    if (FAILED(hr)) {
        TraceFormat("\nV_RegisterTypeLibrary: RegisterTypeLib failed 0x%08lx", hr);
        if (showErrors)
            ShowError(std::wstring(L"Failed to register type library: ") + path);
    }
    return hr;
}

HRESULT RegisterModuleTypeLibrary(HMODULE module, bool showErrors)
{
    return V_RegisterTypeLibrary(ModulePath(module).c_str(), showErrors);
}

HRESULT UnregisterTypeLibrary(const GUID& library)
{
    constexpr SYSKIND kSystem = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    return UnRegisterTypeLib(library, 1, 0, LOCALE_NEUTRAL, kSystem);
}

HRESULT RegisterProgIdClass(const wchar_t* progId, const CLSID& clsid)
{
    const std::wstring name = progId;
    UniqueKey key;
    RETURN_IF_FAILED(CreateKey(HKEY_CLASSES_ROOT, progId, KEY_WRITE, key));
    RETURN_IF_FAILED(SetStringValue(key.Get(), nullptr, name.substr(0, name.find(L'.')) + L" Class"));
    UniqueKey classKey;
    RETURN_IF_FAILED(CreateKey(key.Get(), L"CLSID", KEY_WRITE, classKey));
    return SetStringValue(classKey.Get(), nullptr, FormatGuidString(clsid));
}

} // namespace vorn
