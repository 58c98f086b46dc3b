// The few things that settings files need of the platform's XML DOM. Documents never resolve external entities and
// keep no white space between elements; a file with a document type is not taken.
#pragma once

#include "dshow/com_ptr.h"

#include <msxml.h>

#include <string>

namespace vorn {

// Throws CVXHRFailedException when the DOM cannot be created.
ComPtr<IXMLDOMDocument> CreateXmlDocument();

// Null unless the file can be read and is well-formed.
ComPtr<IXMLDOMDocument> LoadXmlDocument(const wchar_t* path);
bool IsXmlFile(const wchar_t* path);

// Makes the file's folder first, where that is missing.
HRESULT SaveXmlDocument(IXMLDOMDocument& document, const std::wstring& path);

// Gives the document an empty root element "doc" that carries the title.
bool InitNewXmlDocument(IXMLDOMDocument& document, const std::wstring& title);

// Null when there is none.
ComPtr<IXMLDOMNode> FindFirstElement(IXMLDOMDocument& document, const wchar_t* tag);

// Appends to the first element named sectionTag, which is made under the root when there is none.
HRESULT AppendFieldElement(IXMLDOMDocument& document, const wchar_t* sectionTag, const wchar_t* name,
                           const std::wstring& text);

// The text of the first child of that name, in any case, that has some.
std::wstring FindChildText(IXMLDOMNode& section, const wchar_t* name);

} // namespace vorn
