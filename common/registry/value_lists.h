// Lists of texts that a key keeps as its values "0", "1", "2" and so on.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>
#include <windows.h>

namespace vorn {

// One more than the highest number among the names of the key's values, and at least "first".
int NextValueNumber(HKEY key, int first = 0);

// The names of the text values of which the test holds.
std::vector<std::wstring> FindTextValues(HKEY key, const std::function<bool(const std::wstring& text)>& test);

// The index is the text's number or, when the list does not hold it, the number that it would get.
bool FindNumberedValue(HKEY key, const std::wstring& text, int& index);

// A text that is there already is not added again.
HRESULT AddNumberedValue(HKEY key, const std::wstring& text);

// The values that follow move down, and close the gap.
HRESULT RemoveNumberedValue(HKEY key, const std::wstring& text);

// Deletes each text value that contains one of the texts, or is contained in one.
HRESULT DeleteValuesMatching(HKEY key, std::span<const std::wstring> texts);

} // namespace vorn
