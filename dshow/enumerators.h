// The enumerators of pins and of media types. Each runs over a snapshot, so it is never out of step.
#pragma once

#include "dshow/com_ptr.h"
#include "dshow/media_type.h"

#include <vector>

namespace vorn {

// Both throw std::bad_alloc.
ComPtr<IEnumPins> MakeEnumerator(std::vector<ComPtr<IPin>> pins);
ComPtr<IEnumMediaTypes> MakeEnumerator(std::vector<CMediaType> types);

// All that a filter or a pin of any make enumerates.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter& filter);
std::vector<CMediaType> MediaTypesOf(IPin& pin);

} // namespace vorn
