// The file meta group (PS3.10 7.1).
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

// The complete group for a data set, encoded: its own elements of that group, with the required ones set right.
Bytes EncodeMetaGroup(const Element& dataSet, std::string_view transferSyntax);

} // namespace vorn::dicom
