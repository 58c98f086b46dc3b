/*
 * Converts between wide text, narrow text and the padded bytes of a value.
 */
#include "companions/dicom/values/ascii.h"

#include "companions/dicom/error.h"

#include <algorithm>

namespace vorn::dicom {

std::string Trim(const std::string& text)
{
    // For text of spaces alone the search gives npos, which min turns into the size, so the result
    // is empty.
    return TrimEnd(text.substr(std::min(text.find_first_not_of(' '), text.size())));
}

bool IsAscii(std::wstring_view text)
{
    return std::ranges::all_of(text, [](wchar_t character) { return (character & ~0x7F) == 0; });
}

std::string Narrow(std::wstring_view text)
{
    Require(IsAscii(text));
    return {text.begin(), text.end()};
}

std::wstring Widen(std::string_view text)
{
    // Goes through unsigned bytes, so that 0xE9 becomes the character 0xE9 and not a negative
    // number.
    const ByteView bytes = ViewOfText(text);
    return {bytes.begin(), bytes.end()};
}

std::string StoredText(const Element* element)
{
    if (!element)
        return {};
    const Bytes bytes = element->GetValue().ReadAll();
    return TrimEnd(std::string(bytes.begin(), bytes.end()));
}

void StoreText(Element& element, std::string_view text)
{
    // "ABC" gets a fourth byte: a null for UI, a space for other text.
    std::string padded(text);
    if (padded.size() % 2 != 0)
        padded += static_cast<char>(TraitsOf(element.vr).Padding());
    element.SetValue(ViewOfText(padded));
}

} // namespace vorn::dicom
