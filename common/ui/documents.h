// Shows files, web pages and topics of compiled help to the user. Each call answers whether that worked.
#pragma once

#include "build_settings.h"

#include <string>
#include <string_view>

namespace vorn {

bool OpenDocument(const std::wstring& path);

// Opens http and https addresses only: the shell would run anything else.
bool OpenWebAddress(const std::wstring& address);

// The text as UTF-8, safe as one segment of an address's path or one value of its query (RFC 3986, 2.1).
std::wstring PercentEncode(std::wstring_view text);

// The topic is a compiled help file, perhaps followed by "::/" and a page in it.
bool ShowHtmlHelp(const std::wstring& topic);

namespace seam {

inline constinit auto htmlHelp = &ShowHtmlHelp;
inline constinit const wchar_t* helpAddress = build::kHelpAddress;
inline constinit const wchar_t* linkAddress = build::kLinkAddress;

} // namespace seam

} // namespace vorn
