/*
 * Carries the filter's settings to and from each kind of storage by handing this object to
 * m_persistence, which works through its Serialize. Files are labelled with the filter's name and
 * the registry calls use the settings key, so a filter that supplies neither gets the error of
 * that lookup before any storage is touched.
 */
#include "dicomwriter/automation/common_automation.h"

#include "common/settings/backends/xml_document.h"

namespace vorn {

HRESULT CVDAVCmnImp::ExportSettings(BSTR fileName)
{
    if (!fileName)
        return E_POINTER;
    Bstr title;
    RETURN_IF_FAILED(get_FilterName(&title));
    return m_persistence.SaveToXml(fileName, title.Get(), *this);
}

HRESULT CVDAVCmnImp::ImportSettings(BSTR fileName)
{
    if (!fileName)
        return E_POINTER;
    Bstr title;
    RETURN_IF_FAILED(get_FilterName(&title));
    return IsXmlFile(fileName) ? m_persistence.LoadFromXml(fileName, title.Get(), *this)
                               : m_persistence.LoadFromIni(fileName, title.Get(), *this);
}

HRESULT CVDAVCmnImp::LoadSettings()
{
    Bstr key;
    RETURN_IF_FAILED(GetSettingsKeyName(&key));
    return m_persistence.LoadFromRegistryReadable(HKEY_CURRENT_USER, key.Get(), *this);
}

HRESULT CVDAVCmnImp::CommitSettings()
{
    Bstr key;
    RETURN_IF_FAILED(GetSettingsKeyName(&key));
    return m_persistence.SaveToRegistryReadable(HKEY_CURRENT_USER, key.Get(), *this);
}

HRESULT CVDAVCmnImp::LoadFromMemory(char* memory)
{
    return m_persistence.LoadFromMemory(memory, *this);
}

// Meant for two calls: the first with null memory to learn the size, the second with a buffer at
// least that large. The size is only written, never read as the buffer's capacity.
HRESULT CVDAVCmnImp::WriteToMemory(char* memory, LONG* size)
{
    if (size)
        *size = static_cast<LONG>(m_persistence.GetSaveSize(*this));
    if (size && !memory)
        return S_OK;
    return m_persistence.SaveToMemory(memory, *this);
}

HRESULT CVDAVCmnImp::GetSettingsKeyName(BSTR* name)
{
    return m_settingsKey ? StoreString(name, m_settingsKey) : E_NOTIMPL;
}

} // namespace vorn
