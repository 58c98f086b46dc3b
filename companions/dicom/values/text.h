// Any value from text and as text, with backslashes between its several values.
#pragma once

#include "companions/dicom/model/element.h"

#include <string>

namespace vorn::dicom {

// Converts the text to the form of the element's VR, or refuses it.
void SetText(Element& element, std::wstring_view text);

std::vector<std::wstring> GetTexts(const Element& element);

uint32_t CountValues(const Element& element);

} // namespace vorn::dicom
