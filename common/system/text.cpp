#include "common/system/text.h"

#include <algorithm>
#include <objbase.h>

namespace vorn {

std::wstring ToWide(std::string_view text, UINT codePage)
{
    std::wstring wide(MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    return wide;
}

std::string ToNarrow(std::wstring_view text, UINT codePage)
{
    const auto convert = [&](char* output, int room) {
        return WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), output, room, nullptr, nullptr);
    };
    std::string narrow(convert(nullptr, 0), '\0');
    convert(narrow.data(), int(narrow.size()));
    return narrow;
}

bool EqualsIgnoringCase(std::wstring_view first, std::wstring_view second)
{
    if (first.empty() || second.empty())
        return first.size() == second.size();
    return CompareStringOrdinal(first.data(), int(first.size()), second.data(), int(second.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> SplitFields(std::wstring_view list, wchar_t delimiter)
{
    std::vector<std::wstring> fields;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(delimiter, start), list.size());
        fields.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::wstring FieldAt(std::wstring_view list, wchar_t delimiter, std::size_t number)
{
    std::vector<std::wstring> fields = SplitFields(list, delimiter);
    return number < fields.size() ? std::move(fields[number]) : std::wstring();
}

std::size_t CountChar(std::wstring_view text, wchar_t character)
{
    return std::ranges::count(text, character);
}

std::wstring FormatGuidString(const GUID& guid)
{
    constexpr int kGuidTextSize = 39;
    wchar_t text[kGuidTextSize]{};
    StringFromGUID2(guid, text, kGuidTextSize);
    return text;
}

int ReplaceYearPlaceholder(const wchar_t* text, wchar_t* output, std::size_t outputBytes)
{
    constexpr std::wstring_view kPlaceholder = L"%d";
    constexpr std::wstring_view kYear = L"2023";

    std::wstring result = text;
    const std::size_t place = result.find(kPlaceholder);
    if (place != std::wstring::npos)
        result.replace(place, kPlaceholder.size(), kYear);

    const std::size_t room = outputBytes / sizeof(wchar_t);
    if (room > 0)
        output[result.copy(output, room - 1)] = L'\0';
    return place != std::wstring::npos && result.size() < room ? 0 : 1;
}

} // namespace vorn
