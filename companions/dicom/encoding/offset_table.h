// The Basic Offset Table of encapsulated Pixel Data (PS3.5 A.4).
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

// The value to write for the first item. With one fragment to a frame it is worked out; otherwise the stored table is
// kept if it still fits the fragments. An empty table is always right, and is the answer in every other case.
Bytes OffsetTableOf(const Element& pixelData);

} // namespace vorn::dicom
