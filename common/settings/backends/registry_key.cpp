#include "common/settings/backends/registry_key.h"

#include "common/registry/registry.h"

#include <algorithm>

namespace vorn {

std::optional<std::vector<std::uint8_t>> ReadSettingsValue(HKEY root, const wchar_t* subkey, const wchar_t* name,
                                                           DWORD type)
{
    UniqueKey key;
    DWORD size = 0;
    if (FAILED(CreateKey(root, subkey, KEY_READ, key)) ||
        RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;

    std::vector<std::uint8_t> bytes(size);
    DWORD storedType = REG_NONE;
    if (RegQueryValueExW(key.Get(), name, nullptr, &storedType, bytes.data(), &size) != ERROR_SUCCESS ||
        storedType != type)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

HRESULT CVXRegReadablePersistence::ReadText(const wchar_t* name, std::wstring& text)
{
    const auto bytes = ReadSettingsValue(m_root, m_subkey.c_str(), name, REG_SZ);
    if (!bytes)
        return E_FAIL;

    // The stored text need not be terminated.
    const std::wstring_view stored(reinterpret_cast<const wchar_t*>(bytes->data()), bytes->size() / sizeof(wchar_t));
    text = stored.substr(0, stored.find(L'\0'));
    return S_OK;
}

HRESULT CVXRegReadablePersistence::WriteText(const wchar_t* name, const std::wstring& text)
{
    return RegSetStringValue(m_root, m_subkey.c_str(), name, text.c_str()) ? S_OK : E_FAIL;
}

HRESULT CVXRegReadablePersistence::ReadBlob(const SettingsField& field)
{
    const auto bytes = ReadSettingsValue(m_root, m_subkey.c_str(), field.name, REG_BINARY);
    if (!bytes || bytes->size() != field.size)
        return E_FAIL;
    std::ranges::copy(*bytes, field.Bytes().begin());
    return S_OK;
}

HRESULT CVXRegReadablePersistence::WriteBlob(const SettingsField& field)
{
    return RegWriteBinary(m_root, m_subkey.c_str(), field.name, field.Bytes()) ? S_OK : E_FAIL;
}

} // namespace vorn
