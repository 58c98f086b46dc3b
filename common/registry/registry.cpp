#include "common/registry/registry.h"

#include <cwchar>
#include <optional>

namespace vorn {

namespace {

constexpr DWORD kLongestValueName = 16383;

HRESULT FromStatus(LSTATUS status)
{
    return HRESULT_FROM_WIN32(status);
}

template <typename Number>
std::optional<Number> QueryNumber(HKEY key, const wchar_t* name)
{
    Number value{};
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return status == ERROR_SUCCESS && size == sizeof value ? std::optional(value) : std::nullopt;
}

template <typename Number>
Number ReadNumber(HKEY root, const wchar_t* subkey, const wchar_t* name, Number fallback)
{
    UniqueKey key;
    if (FAILED(OpenKey(root, subkey, KEY_READ, key)))
        return fallback;
    return QueryNumber<Number>(key.Get(), name).value_or(fallback);
}

HRESULT SetValue(HKEY key, const wchar_t* name, DWORD type, const void* bytes, std::size_t size)
{
    return FromStatus(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), DWORD(size)));
}

bool WriteValue(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD type, const void* bytes, std::size_t size)
{
    UniqueKey key;
    return SUCCEEDED(CreateKey(root, subkey, KEY_WRITE, key)) &&
           SUCCEEDED(SetValue(key.Get(), name, type, bytes, size));
}

bool NamesRoot(const wchar_t* subkey)
{
    return !subkey || subkey[std::wcsspn(subkey, L"\\")] == 0;
}

} // namespace

HRESULT OpenKey(HKEY root, const wchar_t* subkey, REGSAM access, UniqueKey& key)
{
    return FromStatus(RegOpenKeyExW(root, subkey, 0, access, key.Put()));
}

HRESULT CreateKey(HKEY root, const wchar_t* subkey, REGSAM access, UniqueKey& key, bool* isNew)
{
    wchar_t keyClass[] = L"lpClass";
    DWORD disposition = 0;
    const LSTATUS status =
        RegCreateKeyExW(root, subkey, 0, keyClass, REG_OPTION_NON_VOLATILE, access, nullptr, key.Put(), &disposition);
    if (isNew)
        *isNew = disposition == REG_CREATED_NEW_KEY;
    return FromStatus(status);
}

DWORD RegQueryDwordValue(HKEY key, const wchar_t* name, DWORD fallback)
{
    return QueryNumber<DWORD>(key, name).value_or(fallback);
}

double RegQueryDoubleValue(HKEY key, const wchar_t* name, double fallback)
{
    return QueryNumber<double>(key, name).value_or(fallback);
}

HRESULT SetDwordValue(HKEY key, const wchar_t* name, DWORD value)
{
    return SetValue(key, name, REG_DWORD, &value, sizeof value);
}

HRESULT SetStringValue(HKEY key, const wchar_t* name, const std::wstring& text)
{
    return SetValue(key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

std::vector<std::wstring> ValueNames(HKEY key)
{
    std::vector<std::wstring> names;
    std::vector<wchar_t> name(kLongestValueName + 1);
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(name.size());
        if (RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name.data(), length);
    }
}

DWORD RegReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD fallback)
{
    return ReadNumber(root, subkey, name, fallback);
}

double RegReadDouble(HKEY root, const wchar_t* subkey, const wchar_t* name, double fallback)
{
    return ReadNumber(root, subkey, name, fallback);
}

bool RegWriteDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value)
{
    return WriteValue(root, subkey, name, REG_DWORD, &value, sizeof value);
}

bool RegWriteDouble(HKEY root, const wchar_t* subkey, const wchar_t* name, double value)
{
    return WriteValue(root, subkey, name, REG_BINARY, &value, sizeof value);
}

bool RegWriteBinary(HKEY root, const wchar_t* subkey, const wchar_t* name, std::span<const BYTE> bytes)
{
    return WriteValue(root, subkey, name, REG_BINARY, bytes.data(), bytes.size());
}

bool RegSetStringValue(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text)
{
    return WriteValue(root, subkey, name, REG_SZ, text, (std::wcslen(text) + 1) * sizeof(wchar_t));
}

HRESULT RegReadString(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& text)
{
    std::vector<wchar_t> buffer;
    DWORD size = MAX_PATH * sizeof(wchar_t);
    LSTATUS status = ERROR_MORE_DATA;
    while (status == ERROR_MORE_DATA) {
        buffer.assign(size / sizeof(wchar_t) + 2, 0);
        size = DWORD((buffer.size() - 1) * sizeof(wchar_t));
        status = RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
    }
    if (status == ERROR_SUCCESS)
        text = buffer.data();
    return FromStatus(status);
}

DWORD RegMigrateDword(HKEY key, const wchar_t* oldName, const wchar_t* newName, HKEY root, const wchar_t* subkey,
                      DWORD fallback)
{
    const std::optional<DWORD> newValue = QueryNumber<DWORD>(key, newName);
    const std::optional<DWORD> oldValue = QueryNumber<DWORD>(key, oldName);

    // The old name goes only once the value is safe under the new one.
    UniqueKey writable;
    if (oldValue && SUCCEEDED(OpenKey(root, subkey, KEY_SET_VALUE, writable)) &&
        (newValue || SUCCEEDED(SetDwordValue(writable.Get(), newName, *oldValue))))
        RegDeleteValueW(writable.Get(), oldName);
    return newValue.value_or(oldValue.value_or(fallback));
}

HRESULT RegDeleteKeyHr(HKEY root, const wchar_t* subkey)
{
    return NamesRoot(subkey) ? E_INVALIDARG : FromStatus(RegDeleteKeyW(root, subkey));
}

HRESULT RegDeleteKeyRecursive(HKEY root, const wchar_t* subkey)
{
    return NamesRoot(subkey) ? E_INVALIDARG : FromStatus(RegDeleteTreeW(root, subkey));
}

HRESULT DeleteClassesRootKey(const wchar_t* subkey)
{
    return RegDeleteKeyRecursive(HKEY_CLASSES_ROOT, subkey);
}

HRESULT RegDeleteKeyBothRoots(const wchar_t* subkey)
{
    RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, subkey);
    return RegDeleteKeyRecursive(HKEY_CURRENT_USER, subkey);
}

HRESULT DeleteVersionValues(const wchar_t* subkey)
{
    UniqueKey key;
    const HRESULT hr = OpenKey(HKEY_CURRENT_USER, subkey, KEY_SET_VALUE, key);
    if (SUCCEEDED(hr)) {
        RegDeleteValueW(key.Get(), L"Version");
        RegDeleteValueW(key.Get(), L"VersionNumber");
    }
    return hr;
}

} // namespace vorn
