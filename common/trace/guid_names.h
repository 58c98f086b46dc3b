// GUIDs by name. The texts are to be used at once.
#pragma once

#include <windows.h>

namespace vorn {

// Private to the family's filters.
inline constexpr GUID MEDIATYPE_VQRT = {0x3f0b6c52, 0x9d1e, 0x4a77, {0x8b, 0x35, 0x61, 0xc4, 0x0e, 0xd2, 0x97, 0x1a}};
inline constexpr GUID MEDIASUBTYPE_UDPStream = {
    0xa6d47e19, 0x52c3, 0x4f08, {0x9e, 0x6b, 0x2d, 0x81, 0xf5, 0x3c, 0x40, 0xb7}};
inline constexpr GUID TIME_FORMAT_ABSOLUTE_TIME = {
    0x7c29e8a4, 0x1b6f, 0x43d5, {0xa0, 0x4e, 0xc8, 0x73, 0x15, 0x9f, 0x62, 0xed}};

// Each of these gives the registry form of a GUID that it does not know.
const char* GetGuidName(const GUID& guid);
const char* GetMajorTypeName(const GUID& guid);
const char* GetFormatTypeName(const GUID& guid);
const char* GetTimeFormatName(const GUID* guid);
const char* GetSubtypeCompressionName(const GUID& guid);

// The name under which a class is registered, cut to the output's length. False, or null, when it has none.
bool GetClsidName(const CLSID& clsid, wchar_t* output, int length);
bool QueryClsidRegistryName(const wchar_t* clsidText, wchar_t* output, int length);
const wchar_t* GetClsidNameText(const wchar_t* clsidText);

} // namespace vorn
