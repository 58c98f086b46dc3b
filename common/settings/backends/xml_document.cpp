#include "common/settings/backends/xml_document.h"

#include "common/settings/archive.h"

#include <shlwapi.h>

#include <filesystem>

namespace vorn {
namespace {

HRESULT AppendElement(IXMLDOMDocument& document, IXMLDOMNode& parent, const wchar_t* tag, ComPtr<IXMLDOMNode>& appended)
{
    ComPtr<IXMLDOMElement> element;
    RETURN_IF_FAILED(document.createElement(Bstr(tag).Get(), &element));
    return parent.appendChild(element.Get(), &appended);
}

HRESULT CreateSectionElement(IXMLDOMDocument& document, const wchar_t* tag, ComPtr<IXMLDOMNode>& section)
{
    ComPtr<IXMLDOMElement> root;
    if (document.get_documentElement(&root) != S_OK)
        return E_FAIL;
    return AppendElement(document, *root, tag, section);
}

bool HasName(IXMLDOMNode& node, const wchar_t* name)
{
    Bstr nodeName;
    return node.get_nodeName(&nodeName) == S_OK &&
           CompareStringOrdinal(nodeName.Get(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// A folder that cannot be made shows when the file in it is written.
void CreateDirectoryPath(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// Settings have no document type, and one that defines entities can make a short file expand without bound. Where the
// DOM knows it, this property keeps such a file from being parsed at all. It belongs to a later form of the
// interface, so it is set by name.
void ProhibitDocumentType(IXMLDOMDocument& document)
{
    wchar_t method[] = L"setProperty";
    LPOLESTR names[] = {method};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(document.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return;
    VARIANT arguments[2] = {}; // the last first
    arguments[0].vt = VT_BOOL;
    arguments[0].boolVal = VARIANT_TRUE;
    const Bstr property(L"ProhibitDTD");
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = property.Get();
    DISPPARAMS parameters{arguments, nullptr, 2, 0};
    document.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

} // namespace

ComPtr<IXMLDOMDocument> CreateXmlDocument()
{
    ComPtr<IXMLDOMDocument> document;
    const HRESULT result = document.Create(CLSID_DOMDocument, IID_IXMLDOMDocument);
    if (FAILED(result))
        throw CVXHRFailedException(result);
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    document->put_preserveWhiteSpace(VARIANT_FALSE);
    ProhibitDocumentType(*document);
    return document;
}

ComPtr<IXMLDOMDocument> LoadXmlDocument(const wchar_t* path)
try {
    // Given a name, the DOM would take it for a URL: it would go on line, and misread '#' and '%'.
    ComPtr<IStream> file;
    if (FAILED(SHCreateStreamOnFileW(path, STGM_READ | STGM_SHARE_DENY_WRITE, &file)))
        return nullptr;
    VARIANT source{};
    source.vt = VT_UNKNOWN;
    source.punkVal = file.Get();

    ComPtr<IXMLDOMDocument> document = CreateXmlDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->load(source, &loaded)) || !loaded)
        return nullptr;
    ComPtr<IXMLDOMDocumentType> type;
    document->get_doctype(&type);
    return type ? nullptr : document;
} catch (const CVXHRFailedException&) {
    return nullptr;
}

bool IsXmlFile(const wchar_t* path)
{
    return static_cast<bool>(LoadXmlDocument(path));
}

HRESULT SaveXmlDocument(IXMLDOMDocument& document, const std::wstring& path)
{
    CreateDirectoryPath(std::filesystem::path(path).parent_path());
    return document.save(Variant(path));
}

bool InitNewXmlDocument(IXMLDOMDocument& document, const std::wstring& title)
{
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ComPtr<IXMLDOMElement> root;
    return SUCCEEDED(document.loadXML(Bstr(L"<?xml version='1.0'?>\n<doc>\n</doc>\n").Get(), &loaded)) && loaded &&
           document.get_documentElement(&root) == S_OK &&
           SUCCEEDED(root->setAttribute(Bstr(L"title").Get(), Variant(title)));
}

ComPtr<IXMLDOMNode> FindFirstElement(IXMLDOMDocument& document, const wchar_t* tag)
{
    ComPtr<IXMLDOMNodeList> elements;
    ComPtr<IXMLDOMNode> first;
    if (document.getElementsByTagName(Bstr(tag).Get(), &elements) == S_OK)
        elements->get_item(0, &first);
    return first;
}

HRESULT AppendFieldElement(IXMLDOMDocument& document, const wchar_t* sectionTag, const wchar_t* name,
                           const std::wstring& text)
{
    ComPtr<IXMLDOMNode> section = FindFirstElement(document, sectionTag);
    if (!section)
        RETURN_IF_FAILED(CreateSectionElement(document, sectionTag, section));
    ComPtr<IXMLDOMNode> field;
    RETURN_IF_FAILED(AppendElement(document, *section, name, field));
    return field->put_text(Bstr(text).Get());
}

std::wstring FindChildText(IXMLDOMNode& section, const wchar_t* name)
{
    ComPtr<IXMLDOMNodeList> children;
    if (section.get_childNodes(&children) != S_OK)
        return {};
    for (ComPtr<IXMLDOMNode> child; children->nextNode(&child) == S_OK;) {
        Bstr text;
        if (HasName(*child, name) && child->get_text(&text) == S_OK && !text.View().empty())
            return std::wstring(text.View());
    }
    return {};
}

} // namespace vorn
