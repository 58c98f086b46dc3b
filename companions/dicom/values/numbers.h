// Numbers in and out of any numeric VR, binary or text. What the VR cannot hold is refused.
#pragma once

#include "companions/dicom/model/element.h"

#include <optional>
#include <string>

namespace vorn::dicom {

// Decimal text, with any sign, exponent and spaces around it.
double ParseNumber(const std::string& text);

// The shortest text that gives the number back, rounded when it has more characters than that.
std::string FormatNumber(double number, size_t maxCharacters = SIZE_MAX);

// One value of an IS or a DS.
std::string FormatNumeral(Vr vr, double number);

bool IsWhole(double number, double least, double most);

void SetNumbers(Element& element, std::span<const double> numbers);
std::vector<double> GetNumbers(const Element& element);

// The first value as a count or size; nothing when the element is absent or holds no such number.
std::optional<uint32_t> CountIn(const Element* element);

} // namespace vorn::dicom
