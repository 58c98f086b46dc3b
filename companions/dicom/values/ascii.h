// Text as it stands in a value: split at backslashes, trimmed of padding, padded to an even length.
#pragma once

#include "companions/dicom/model/element.h"

#include <string>

namespace vorn::dicom {

template <class Char>
std::vector<std::basic_string<Char>> Split(std::basic_string_view<Char> text, char separator = '\\')
{
    std::vector<std::basic_string<Char>> parts(1);
    for (const Char character : text) {
        if (character == static_cast<Char>(separator))
            parts.emplace_back();
        else
            parts.back() += character;
    }
    return parts;
}

template <class Text>
Text Join(std::span<const Text> values)
{
    Text text;
    for (const Text& value : values) {
        if (&value != values.data())
            text += '\\';
        text += value;
    }
    return text;
}

template <class Text>
Text TrimEnd(Text text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::string Trim(const std::string& text);

bool IsAscii(std::wstring_view text);

// Throws for text beyond ASCII.
std::string Narrow(std::wstring_view text);
std::wstring Widen(std::string_view text);

// The bytes of a value without their padding; empty for no element.
std::string StoredText(const Element* element);

// Stores bytes that are in the VR's form already, with its padding.
void StoreText(Element& element, std::string_view text);

} // namespace vorn::dicom
