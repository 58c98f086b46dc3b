// A settings record as one section of an INI file. It has no blobs, and values are cut at 259 characters on reading.
#pragma once

#include "common/settings/backends/text.h"

#include <utility>

namespace vorn {

class CVXIniFilePersistence final : public CVXTextPersistence {
public:
    CVXIniFilePersistence(std::wstring file, std::wstring section)
        : m_file(std::move(file)), m_section(std::move(section))
    {}

    // The first call removes the section, so that a save leaves no stale key behind.
    HRESULT Write(const SettingsField& field) override;

private:
    HRESULT ReadText(const wchar_t* name, std::wstring& text) override;
    HRESULT WriteText(const wchar_t* name, const std::wstring& text) override;

    // A null name gives the section's key names.
    std::wstring ProfileString(const wchar_t* name) const;
    HRESULT SetProfileString(const wchar_t* name, const wchar_t* text) const;

    std::wstring m_file;
    std::wstring m_section;
    bool m_clearFirst = true;
};

} // namespace vorn
