// Positions in time as frame numbers.
#pragma once

#include "dshow/com_ptr.h"
#include "dshow/media_type.h"

namespace vorn {

// Asks the object's IMediaSeeking. The frame is left alone on failure.
inline HRESULT ConvertMediaTimeToFrame(IUnknown* object, REFERENCE_TIME time, LONGLONG& frame)
{
    if (!object)
        return E_UNEXPECTED;
    ComPtr<IMediaSeeking> seeking;
    RETURN_IF_FAILED(object->QueryInterface(IID_PPV_ARGS(&seeking)));
    LONGLONG converted = 0;
    const HRESULT hr = seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, time, &TIME_FORMAT_MEDIA_TIME);
    if (SUCCEEDED(hr))
        frame = converted;
    return hr;
}

} // namespace vorn
