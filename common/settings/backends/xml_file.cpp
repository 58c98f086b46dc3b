#include "common/settings/backends/xml_file.h"

#include "common/settings/encoders/base64.h"

namespace vorn {
namespace {

constexpr wchar_t ParametersName[] = L"PARAMETERS";

} // namespace

HRESULT CVXXMLFilePersistence::Save()
{
    if (m_mode != CVXArchive::Mode::Store)
        return S_OK;
    return m_document ? SaveXmlDocument(*m_document, m_file) : E_FAIL;
}

HRESULT CVXXMLFilePersistence::ReadText(const wchar_t* name, std::wstring& text)
{
    RETURN_IF_FAILED(EnsureDocument(CVXArchive::Mode::Load));

    // A missing element reads as the empty text; a file that holds no settings at all must not pass for that.
    const ComPtr<IXMLDOMNode> section = FindFirstElement(*m_document, ParametersName);
    if (!section)
        return E_FAIL;
    text = FindChildText(*section, name);
    return S_OK;
}

HRESULT CVXXMLFilePersistence::WriteText(const wchar_t* name, const std::wstring& text)
{
    RETURN_IF_FAILED(EnsureDocument(CVXArchive::Mode::Store));
    return SUCCEEDED(AppendFieldElement(*m_document, ParametersName, name, text)) ? S_OK : E_FAIL;
}

HRESULT CVXXMLFilePersistence::ReadBlob(const SettingsField& field)
{
    std::wstring text;
    RETURN_IF_FAILED(ReadText(field.name, text));

    CVXBase64Encoder base64;
    const int size = base64.DecodeWide(text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size == 0 || !base64.IsWellFormed())
        return E_FAIL;
    return base64.GetOutput(field.data, static_cast<int>(field.size)) == size ? S_OK : E_FAIL;
}

HRESULT CVXXMLFilePersistence::WriteBlob(const SettingsField& field)
{
    CVXBase64Encoder base64;
    const int length = base64.Encode(field.data, static_cast<int>(field.size), nullptr, 0);
    if (length == 0 || length < Base64EncodedSize(static_cast<int>(field.size)))
        return E_FAIL;
    std::string text(length, '\0');
    base64.GetOutput(text.data(), length);
    return WriteText(field.name, std::wstring(text.begin(), text.end()));
}

HRESULT CVXXMLFilePersistence::EnsureDocument(CVXArchive::Mode mode)
{
    if (!m_mode) {
        m_mode = mode;
        m_document = mode == CVXArchive::Mode::Load ? LoadXmlDocument(m_file.c_str()) : NewDocument();
    }
    return m_mode == mode && m_document ? S_OK : E_FAIL;
}

ComPtr<IXMLDOMDocument> CVXXMLFilePersistence::NewDocument() const
{
    ComPtr<IXMLDOMDocument> document = CreateXmlDocument();
    return InitNewXmlDocument(*document, m_title) ? document : nullptr;
}

} // namespace vorn
