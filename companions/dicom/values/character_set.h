// Text in the Specific Character Set that holds where an element stands (PS3.3 C.12.1.1.2). Of a set with code
// extensions only the initial repertoire is used: escape sequences are kept in loaded values, but neither made nor
// read.
#pragma once

#include "companions/dicom/model/element.h"

#include <optional>
#include <string>

namespace vorn::dicom {

// Stores the text, or refuses it when the set lacks a character. A data set without a set gets UTF-8 if it needs one.
void StoreWords(Element& element, std::wstring_view text);

// Nothing when the value cannot be decoded.
std::optional<std::wstring> StoredWords(const Element& element);

} // namespace vorn::dicom
