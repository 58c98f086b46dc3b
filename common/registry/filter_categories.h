// Enters a filter into the family's own filter categories, or into DirectShow's, and takes it out again.
#pragma once

#include "dshow/server.h"

namespace vorn {

inline constexpr GUID CLSID_VXMMAudioCaptureCategory = {
    0x5be1a3d7, 0x6c40, 0x4e92, {0xb1, 0x7d, 0x04, 0x9a, 0xe6, 0x38, 0x2f, 0xc5}};
inline constexpr GUID CLSID_VXMMVideoCaptureCategory = {
    0xd2846f0b, 0x37a9, 0x4c1e, {0x85, 0xf2, 0x7e, 0x10, 0xbb, 0x6d, 0x93, 0x48}};
inline constexpr GUID CLSID_VXMMAudioProcessorCategory = {
    0x19c7d5e6, 0xf28b, 0x4730, {0x9a, 0xc1, 0x5f, 0x62, 0x08, 0xe4, 0xad, 0x3b}};
inline constexpr GUID CLSID_VXMMVideoProcessorCategory = {
    0x84f3b92c, 0x0ad5, 0x49b6, {0xbe, 0x58, 0x33, 0xd7, 0x41, 0x7c, 0xf0, 0x96}};

enum CategoryFlags : unsigned {
    kAudioCategory = 1,
    kVideoCategory = 2,
};

// The filter is the module's own entry of its class table.
HRESULT RegisterCaptureDeviceCategories(unsigned flags, const CFactoryTemplate& filter);
HRESULT RegisterProcessorCategories(unsigned flags, const CFactoryTemplate& filter);

// These also delete the user's key of the filter's codec settings. They succeed whatever was registered.
HRESULT UnregisterCaptureDeviceCategories(unsigned flags, const CFactoryTemplate& filter, const wchar_t* codecKey);
HRESULT UnregisterProcessorCategories(unsigned flags, const CFactoryTemplate& filter, const wchar_t* codecKey);

// In DirectShow's own category, under the filter's name.
HRESULT RegisterLegacyFilter(const AMOVIESETUP_FILTER& filter);
HRESULT UnregisterLegacyFilter(const AMOVIESETUP_FILTER& filter);

} // namespace vorn
