// Reading and writing single registry values, and deleting keys.
#pragma once

#include "trace/system/handles.h"

#include <span>
#include <string>
#include <vector>

namespace vorn {

HRESULT OpenKey(HKEY root, const wchar_t* subkey, REGSAM access, UniqueKey& key);
HRESULT CreateKey(HKEY root, const wchar_t* subkey, REGSAM access, UniqueKey& key, bool* isNew = nullptr);

// Values of an open key. A number is any value of the right size, whatever its type; a null name is the default value.
DWORD RegQueryDwordValue(HKEY key, const wchar_t* name, DWORD fallback);
double RegQueryDoubleValue(HKEY key, const wchar_t* name, double fallback);
HRESULT SetDwordValue(HKEY key, const wchar_t* name, DWORD value);
HRESULT SetStringValue(HKEY key, const wchar_t* name, const std::wstring& text);
std::vector<std::wstring> ValueNames(HKEY key);

// Values of a key by its name. Writing makes the key, and answers whether the value was stored.
DWORD RegReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD fallback);
double RegReadDouble(HKEY root, const wchar_t* subkey, const wchar_t* name, double fallback);
bool RegWriteDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value);
bool RegWriteDouble(HKEY root, const wchar_t* subkey, const wchar_t* name, double value);
bool RegWriteBinary(HKEY root, const wchar_t* subkey, const wchar_t* name, std::span<const BYTE> bytes);
bool RegSetStringValue(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text);

// A null subkey reads the root itself. Environment variables in a REG_EXPAND_SZ are expanded. The text is left alone
// on failure.
HRESULT RegReadString(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& text);

// Reads a value that has been renamed, and moves it to its new name. The open key, which need only be readable, is the
// one that root and subkey name.
DWORD RegMigrateDword(HKEY key, const wchar_t* oldName, const wchar_t* newName, HKEY root, const wchar_t* subkey,
                      DWORD fallback);

// An empty subkey, which would mean the root itself, is E_INVALIDARG.
HRESULT RegDeleteKeyHr(HKEY root, const wchar_t* subkey);
HRESULT RegDeleteKeyRecursive(HKEY root, const wchar_t* subkey);
HRESULT DeleteClassesRootKey(const wchar_t* subkey);

// Deletes the machine's key and the user's; the result is that of the user's.
HRESULT RegDeleteKeyBothRoots(const wchar_t* subkey);

// Deletes "Version" and "VersionNumber" from one of the user's keys.
HRESULT DeleteVersionValues(const wchar_t* subkey);

} // namespace vorn
