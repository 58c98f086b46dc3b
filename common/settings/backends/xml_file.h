// A settings record as an XML file: <doc title="..."><PARAMETERS>, then one element per field. Blobs are Base64.
#pragma once

#include "common/settings/backends/text.h"
#include "common/settings/backends/xml_document.h"

#include <optional>
#include <utility>

namespace vorn {

// One object serves one direction: that of its first field.
class CVXXMLFilePersistence final : public CVXTextPersistence {
public:
    CVXXMLFilePersistence(std::wstring file, std::wstring title) : m_file(std::move(file)), m_title(std::move(title)) {}

    // Writes the file, which is untouched until then. An object that wrote no field makes none.
    HRESULT Save();

private:
    HRESULT ReadText(const wchar_t* name, std::wstring& text) override;
    HRESULT WriteText(const wchar_t* name, const std::wstring& text) override;
    HRESULT ReadBlob(const SettingsField& field) override;
    HRESULT WriteBlob(const SettingsField& field) override;

    HRESULT EnsureDocument(CVXArchive::Mode mode);
    ComPtr<IXMLDOMDocument> NewDocument() const;

    std::wstring m_file;
    std::wstring m_title;
    std::optional<CVXArchive::Mode> m_mode;
    ComPtr<IXMLDOMDocument> m_document;
};

} // namespace vorn
