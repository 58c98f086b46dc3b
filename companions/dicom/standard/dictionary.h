// The data dictionary (PS3.6): which VR goes with which tag.
#pragma once

#include "companions/dicom/standard/tags.h"
#include "companions/dicom/standard/vr.h"

namespace vorn::dicom {

// Null for a private or unknown tag. A tag of a repeating group gives the entry of the first group.
const VDicomTag* FindTag(Tag tag);

// The VR of an element whose encoding does not state one.
Vr ImpliedVr(Tag tag);

// Whether the element is US or SS according to Pixel Representation.
bool IsSignedLikePixels(Tag tag);

} // namespace vorn::dicom
