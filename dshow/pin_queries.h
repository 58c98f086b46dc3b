// Questions to a pin of any make.
#pragma once

#include "dshow/com_ptr.h"

#include <strmif.h>

namespace vorn {

inline bool IsInputPin(IPin& pin)
{
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    return SUCCEEDED(pin.QueryDirection(&direction)) && direction == PINDIR_INPUT;
}

// Empty when the pin has none, or will not tell.
inline ComPtr<IBaseFilter> FilterOf(IPin& pin)
{
    ComPtr<IBaseFilter> filter;
    if (PIN_INFO info{}; SUCCEEDED(pin.QueryPinInfo(&info)))
        filter.Attach(info.pFilter);
    return filter;
}

// Empty when the pin is not connected.
inline ComPtr<IPin> PeerOf(IPin& pin)
{
    ComPtr<IPin> peer;
    pin.ConnectedTo(&peer);
    return peer;
}

} // namespace vorn
