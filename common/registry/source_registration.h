// Tells DirectShow and the media player which source filter opens a media type or a file extension.
#pragma once

#include "trace/system/handles.h"

#include <span>

namespace vorn {

HRESULT OpenMediaTypeKey(const GUID& majorType, const GUID& subtype, UniqueKey& key);

// Registrations are counted: the key goes with the last one. The caller gets the open key, for its check bytes.
HRESULT RegisterMediaTypeSourceFilter(const GUID& majorType, const GUID& subtype, const CLSID& filter, UniqueKey& key);
HRESULT UnregisterMediaTypeSourceFilter(const GUID& majorType, const GUID& subtype);

// The subkey lies under HKEY_CLASSES_ROOT.
HRESULT SetSourceFilterValue(const wchar_t* subkey, const CLSID& filter);

struct MediaPlayerExtension {
    const wchar_t* description;
    const wchar_t* muiDescription;
    const wchar_t* type;      // "*.abc"
    const wchar_t* extension; // ".abc"
};

// Tries every row, and answers with the first failure. The player's own keys are filled only where they exist.
HRESULT RegisterMediaPlayerExtensions(std::span<const MediaPlayerExtension> rows, const GUID& majorType,
                                      const GUID& subtype, const CLSID& filter);

} // namespace vorn
