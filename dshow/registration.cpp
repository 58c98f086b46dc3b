#include "dshow/server.h"

#include "dshow/apartment.h"
#include "dshow/module.h"

namespace vorn {
namespace {

std::wstring ClassKey(REFCLSID clsid)
{
    constexpr int kGuidTextSize = 39;
    wchar_t text[kGuidTextSize];
    StringFromGUID2(clsid, text, kGuidTextSize);
    return std::wstring(L"CLSID\\") + text;
}

HRESULT SetText(const std::wstring& key, const wchar_t* name, const std::wstring& text)
{
    const DWORD size = (text.size() + 1) * sizeof(wchar_t);
    return HRESULT_FROM_WIN32(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, text.c_str(), size));
}

HRESULT RegisterClassEntry(const CFactoryTemplate& entry, const std::wstring& modulePath)
{
    const std::wstring key = ClassKey(entry.clsid);
    const std::wstring serverKey = key + L"\\InprocServer32";
    RETURN_IF_FAILED(SetText(key, nullptr, entry.name));
    RETURN_IF_FAILED(SetText(serverKey, nullptr, modulePath));
    RETURN_IF_FAILED(SetText(serverKey, L"ThreadingModel", L"Both"));
    if (!entry.filter)
        return S_OK;

    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(mapper.Create(CLSID_FilterMapper2));
    const REGFILTER2 description = entry.filter->ForMapper();
    return mapper->RegisterFilter(entry.filter->clsid, entry.filter->name, nullptr, &CLSID_LegacyAmFilterCategory,
                                  nullptr, &description);
}

// Removing what is not there succeeds.
HRESULT UnlessAbsent(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT UnregisterClassEntry(const CFactoryTemplate& entry)
{
    if (entry.filter) {
        ComPtr<IFilterMapper2> mapper;
        RETURN_IF_FAILED(mapper.Create(CLSID_FilterMapper2));
        RETURN_IF_FAILED(
            UnlessAbsent(mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, entry.filter->clsid)));
    }
    return UnlessAbsent(HRESULT_FROM_WIN32(RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(entry.clsid).c_str())));
}

} // namespace

REGFILTER2 AMOVIESETUP_FILTER::ForMapper() const
{
    REGFILTER2 description{};
    description.dwVersion = 1;
    description.dwMerit = merit;
    description.cPins = pins.size();
    description.rgPins = pins.data();
    return description;
}

HRESULT RegisterClasses(ClassTable classes)
{
    const ComApartment apartment;
    return ComGuard([&] {
        const std::wstring modulePath = ModulePath();
        if (modulePath.empty())
            return E_FAIL;
        for (const CFactoryTemplate& entry : classes)
            RETURN_IF_FAILED(RegisterClassEntry(entry, modulePath));
        return S_OK;
    });
}

HRESULT UnregisterClasses(ClassTable classes)
{
    const ComApartment apartment;
    return ComGuard([&] {
        for (const CFactoryTemplate& entry : classes)
            RETURN_IF_FAILED(UnregisterClassEntry(entry));
        return S_OK;
    });
}

} // namespace vorn
