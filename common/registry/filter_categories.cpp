#include "common/registry/filter_categories.h"

#include "common/registry/registry.h"
#include "common/system/text.h"

namespace vorn {

namespace {

struct Category {
    CategoryFlags flag;
    const GUID& guid;
    const wchar_t* name;
};

constexpr Category kCaptureDevices[] = {
    {kAudioCategory, CLSID_VXMMAudioCaptureCategory, L"VXMM Audio Capture Device"},
    {kVideoCategory, CLSID_VXMMVideoCaptureCategory, L"VXMM Video Capture Device"},
};

constexpr Category kProcessors[] = {
    {kAudioCategory, CLSID_VXMMAudioProcessorCategory, L"VXMM Audio Processors"},
    {kVideoCategory, CLSID_VXMMVideoProcessorCategory, L"VXMM Video Processors"},
};

// The family's number, although the platform's name for it is MERIT_DO_NOT_USE.
constexpr DWORD kMerit = 0x200000;

HRESULT RegisterFilterInCategory(IFilterMapper2& mapper, const Category& category, const CFactoryTemplate& filter)
{
    RETURN_IF_FAILED(mapper.CreateCategory(category.guid, kMerit, category.name));
    const REGFILTER2 description = AMOVIESETUP_FILTER{filter.clsid, filter.name, kMerit, {}}.ForMapper();
    return mapper.RegisterFilter(filter.clsid, filter.name, nullptr, &category.guid,
                                 FormatGuidString(filter.clsid).c_str(), &description);
}

HRESULT Register(std::span<const Category> categories, unsigned flags, const CFactoryTemplate& filter)
{
    if (flags == 0)
        return S_OK;
    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(mapper.Create(CLSID_FilterMapper2));
    for (const Category& category : categories) {
        if (flags & category.flag)
            RETURN_IF_FAILED(RegisterFilterInCategory(*mapper, category, filter));
    }
    return S_OK;
}

HRESULT Unregister(std::span<const Category> categories, unsigned flags, const CFactoryTemplate& filter,
                   const wchar_t* codecKey)
{
    if (flags == 0)
        return S_OK;
    ComPtr<IFilterMapper2> mapper;
    mapper.Create(CLSID_FilterMapper2);
    for (const Category& category : categories) {
        if (mapper && flags & category.flag)
            mapper->UnregisterFilter(&category.guid, nullptr, filter.clsid);
    }
    RegDeleteKeyRecursive(HKEY_CURRENT_USER, codecKey);
    return S_OK;
}

} // namespace

HRESULT RegisterCaptureDeviceCategories(unsigned flags, const CFactoryTemplate& filter)
{
    return Register(kCaptureDevices, flags, filter);
}

HRESULT RegisterProcessorCategories(unsigned flags, const CFactoryTemplate& filter)
{
    return Register(kProcessors, flags, filter);
}

HRESULT UnregisterCaptureDeviceCategories(unsigned flags, const CFactoryTemplate& filter, const wchar_t* codecKey)
{
    return Unregister(kCaptureDevices, flags, filter, codecKey);
}

HRESULT UnregisterProcessorCategories(unsigned flags, const CFactoryTemplate& filter, const wchar_t* codecKey)
{
    return Unregister(kProcessors, flags, filter, codecKey);
}

HRESULT RegisterLegacyFilter(const AMOVIESETUP_FILTER& filter)
{
    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(mapper.Create(CLSID_FilterMapper2));
    const REGFILTER2 description = filter.ForMapper();
    return mapper->RegisterFilter(filter.clsid, filter.name, nullptr, &CLSID_LegacyAmFilterCategory, filter.name,
                                  &description);
}

HRESULT UnregisterLegacyFilter(const AMOVIESETUP_FILTER& filter)
{
    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(mapper.Create(CLSID_FilterMapper2));
    return mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, filter.name, filter.clsid);
}

} // namespace vorn
