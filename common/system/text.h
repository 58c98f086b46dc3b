// Small conversions of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace vorn {

std::wstring ToWide(std::string_view text, UINT codePage = CP_UTF8);
std::string ToNarrow(std::wstring_view text, UINT codePage = CP_UTF8);

bool EqualsIgnoringCase(std::wstring_view first, std::wstring_view second);

// The fields of a list such as "C:\A;D:\B;". A delimiter at the very end starts no further field.
std::vector<std::wstring> SplitFields(std::wstring_view list, wchar_t delimiter);

// One of those fields, counted from 0; empty when the list has fewer.
std::wstring FieldAt(std::wstring_view list, wchar_t delimiter, std::size_t number);

std::size_t CountChar(std::wstring_view text, wchar_t character);

// The registry form: braced, 38 characters.
std::wstring FormatGuidString(const GUID& guid);

// Copies the text with its first "%d" replaced by the year of release. The result is 0 after a replacement, and 1
// when there is nothing to replace or the output is too small, in which case it is cut.
int ReplaceYearPlaceholder(const wchar_t* text, wchar_t* output, std::size_t outputBytes);

} // namespace vorn
