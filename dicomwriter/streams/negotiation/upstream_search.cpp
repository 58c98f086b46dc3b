/*
 * Searches a filter graph against the flow of data by mutual recursion. Each pin or filter is
 * asked first; then the walk goes from an input pin to its connected peer, from an output pin to
 * its filter, and from a filter to its input pins.
 */
#include "dicomwriter/streams/negotiation/upstream_search.h"

#include "dshow/enumerators.h"
#include "dshow/pin_queries.h"

namespace vorn {

HRESULT FindUpstreamInterface(IUnknown* start, REFIID iid, void** object)
{
    if (!start || !object)
        return E_POINTER;
    const ComPtr<IUnknown> unknown(start);
    if (const auto pin = unknown.As<IPin>())
        return FindInterfaceFromPin(pin.Get(), iid, object);
    if (const auto filter = unknown.As<IBaseFilter>())
        return FindInterfaceOnFilter(filter.Get(), iid, object);
    return E_NOINTERFACE;
}

HRESULT FindInterfaceOnFilter(IBaseFilter* filter, REFIID iid, void** object)
{
    if (!filter || !object)
        return E_POINTER;
    // Asking the filter before its inputs makes the nearest one along a branch win.
    if (SUCCEEDED(filter->QueryInterface(iid, object)))
        return S_OK;
    for (const ComPtr<IPin>& pin : PinsOf(*filter)) {
        if (IsInputPin(*pin) && SUCCEEDED(FindInterfaceFromPin(pin.Get(), iid, object)))
            return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT FindInterfaceFromPin(IPin* pin, REFIID iid, void** object)
{
    if (!pin || !object)
        return E_POINTER;
    if (SUCCEEDED(pin->QueryInterface(iid, object)))
        return S_OK;

    if (IsInputPin(*pin)) {
        ComPtr<IPin> peer;
        // An unconnected input ends its branch, and the loop in FindInterfaceOnFilter goes on to
        // the next pin.
        return SUCCEEDED(pin->ConnectedTo(&peer)) ? FindInterfaceFromPin(peer.Get(), iid, object) : E_NOINTERFACE;
    }
    const ComPtr<IBaseFilter> filter = FilterOf(*pin);
    return filter ? FindInterfaceOnFilter(filter.Get(), iid, object) : E_NOINTERFACE;
}

} // namespace vorn
