#include "common/settings/backends/ini_file.h"

namespace vorn {

HRESULT CVXIniFilePersistence::Write(const SettingsField& field)
{
    if (std::exchange(m_clearFirst, false))
        RETURN_IF_FAILED(SetProfileString(nullptr, nullptr));
    return CVXTextPersistence::Write(field);
}

HRESULT CVXIniFilePersistence::ReadText(const wchar_t* name, std::wstring& text)
{
    // A missing key reads as the empty text; a missing file or section must not pass for that.
    if (ProfileString(nullptr).empty())
        return E_FAIL;
    text = ProfileString(name);
    return S_OK;
}

HRESULT CVXIniFilePersistence::WriteText(const wchar_t* name, const std::wstring& text)
{
    return SetProfileString(name, text.c_str());
}

std::wstring CVXIniFilePersistence::ProfileString(const wchar_t* name) const
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetPrivateProfileStringW(m_section.c_str(), name, nullptr, buffer, MAX_PATH, m_file.c_str());
    return {buffer, length};
}

HRESULT CVXIniFilePersistence::SetProfileString(const wchar_t* name, const wchar_t* text) const
{
    return WritePrivateProfileStringW(m_section.c_str(), name, text, m_file.c_str()) ? S_OK : E_FAIL;
}

} // namespace vorn
