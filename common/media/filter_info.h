// Questions about the filters and pins of a graph, of whatever make.
#pragma once

#include "dshow/com_ptr.h"
#include "dshow/media_type.h"

#include <string>

namespace vorn {

inline constexpr wchar_t kDefaultComponentName[] = L"VORN Multimedia Component";

// Two of the family's own filters, whose presence in a graph others adapt to.
inline constexpr GUID kFamilyFilters[] = {
    {0xe65929a4, 0xc466, 0x44e8, {0x9b, 0xae, 0xee, 0x0c, 0x45, 0x82, 0x53, 0x7d}},
    {0x04da7d86, 0x84b9, 0x400c, {0x86, 0x39, 0xf0, 0x9c, 0x00, 0x4e, 0x48, 0xe8}},
};

enum class MediaKind {
    Unconnected,
    Video,
    Audio,
    Other,
};

enum class RendererKind {
    Other,
    Vmr7,
    Evr,
    OverlayMixer,
    Classic,
};

// The name that the filter gives itself, else that of its class, else its name in the graph. With none of them it is
// kDefaultComponentName, and the result S_FALSE.
HRESULT GetFilterDisplayName(IBaseFilter& filter, std::wstring& name);
HRESULT GetObjectFilterDisplayName(IUnknown& object, std::wstring& name);

// The name in the graph, and the class, of the filter that owns the pin.
HRESULT GetPinFilterName(IPin& pin, std::wstring& name);
Bstr GetPinFilterNameBstr(IPin& pin);
HRESULT GetPinFilterClassId(IPin& pin, CLSID& clsid);
RendererKind GetConnectedRendererKind(IPin& pin);

MediaKind GetPinMediaKind(IPin& pin);

bool GraphHasFilterClass(IFilterGraph& graph, REFCLSID clsid);
bool GraphHasFamilyFilter(IFilterGraph& graph);

// The rate of the nearest connection upstream that states one; E_FAIL when none does.
HRESULT GetPinFrameRate(IPin& pin, double& rate);
HRESULT GetUpstreamFrameRate(IBaseFilter& filter, double& rate);

// Asks the object's site for a service, or the object itself where it has no site that provides any.
HRESULT QueryServiceViaSite(IUnknown& object, REFGUID service, REFIID iid, void** result);

inline HRESULT InitComMultithreaded()
{
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

} // namespace vorn
