// Looks up the graph, depth first in the order of the pins, for the first filter or pin that offers an interface.
#pragma once

#include <strmif.h>

namespace vorn {

// Each answers E_POINTER for a null argument, and E_NOINTERFACE when nothing offers the interface.
HRESULT FindUpstreamInterface(IUnknown* start, REFIID iid, void** object);
HRESULT FindInterfaceOnFilter(IBaseFilter* filter, REFIID iid, void** object);
HRESULT FindInterfaceFromPin(IPin* pin, REFIID iid, void** object);

} // namespace vorn
