// A settings record as a registry key with one value per field: REG_BINARY for blobs, REG_SZ for the rest.
#pragma once

#include "common/settings/backends/text.h"

#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// The bytes of a value, if it has the given type. A missing key is created, empty.
std::optional<std::vector<std::uint8_t>> ReadSettingsValue(HKEY root, const wchar_t* subkey, const wchar_t* name,
                                                           DWORD type);

class CVXRegReadablePersistence final : public CVXTextPersistence {
public:
    CVXRegReadablePersistence(HKEY root, std::wstring subkey) : m_root(root), m_subkey(std::move(subkey)) {}

private:
    HRESULT ReadText(const wchar_t* name, std::wstring& text) override;
    HRESULT WriteText(const wchar_t* name, const std::wstring& text) override;
    HRESULT ReadBlob(const SettingsField& field) override;
    HRESULT WriteBlob(const SettingsField& field) override;

    HKEY m_root;
    std::wstring m_subkey;
};

} // namespace vorn
