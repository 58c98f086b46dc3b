#include "common/media/filter_info.h"

#include "common/include/VQAVBase.h"
#include "common/media/format_blocks.h"
#include "common/trace/guid_names.h"
#include "dshow/enumerators.h"
#include "dshow/pin_queries.h"

#include <ocidl.h>
#include <servprov.h>

#include <cmath>

namespace vorn {
namespace {

constexpr GUID kEnhancedVideoRenderer = {0xfa10746c, 0x9b63, 0x4b6c, {0xbc, 0x49, 0xfc, 0x30, 0x0e, 0xa5, 0xf2, 0x56}};

struct Renderer {
    const CLSID& clsid;
    RendererKind kind;
};

const Renderer kRenderers[] = {
    {CLSID_VideoMixingRenderer, RendererKind::Vmr7},
    {kEnhancedVideoRenderer, RendererKind::Evr},
    {CLSID_OverlayMixer, RendererKind::OverlayMixer},
    {CLSID_VideoRenderer, RendererKind::Classic},
};

// Each of these gives an empty text where the filter has no such name.
std::wstring OwnName(IBaseFilter& filter)
{
    const auto base = ComPtr(&filter).As<IVQAVBase>();
    Bstr name;
    return base && SUCCEEDED(base->GetFilterName(&name)) ? std::wstring(name.View()) : L"";
}

std::wstring ClassName(IBaseFilter& filter)
{
    CLSID clsid{};
    wchar_t name[MAX_PATH];
    return SUCCEEDED(filter.GetClassID(&clsid)) && GetClsidName(clsid, name, MAX_PATH) ? name : L"";
}

std::wstring NameInGraph(IBaseFilter& filter)
{
    FILTER_INFO info{};
    if (FAILED(filter.QueryFilterInfo(&info)))
        return L"";
    ComPtr<IFilterGraph>().Attach(info.pGraph);
    return {info.achName, wcsnlen(info.achName, MAX_FILTER_NAME)};
}

// Walks upstream, through each filter once.
class FrameRateSearch {
public:
    std::optional<double> AtPin(IPin& pin)
    {
        CMediaType type;
        const double rate = SUCCEEDED(pin.ConnectionMediaType(&type)) ? GetFrameRate(type) : 0;
        if (rate > 0 && std::isfinite(rate))
            return rate;
        const ComPtr<IPin> output = IsInputPin(pin) ? PeerOf(pin) : &pin;
        const ComPtr<IBaseFilter> filter = output ? FilterOf(*output) : nullptr;
        return filter ? AtFilter(*filter) : std::nullopt;
    }

    std::optional<double> AtFilter(IBaseFilter& filter)
    {
        if (std::ranges::count(m_visited, &filter) != 0)
            return std::nullopt;
        m_visited.push_back(&filter);
        for (const ComPtr<IPin>& pin : PinsOf(filter)) {
            if (!IsInputPin(*pin) || GetPinMediaKind(*pin) != MediaKind::Video)
                continue;
            if (const std::optional rate = AtPin(*pin))
                return rate;
        }
        return std::nullopt;
    }

private:
    std::vector<const IBaseFilter*> m_visited;
};

} // namespace

HRESULT GetFilterDisplayName(IBaseFilter& filter, std::wstring& name)
{
    for (const auto nameOf : {OwnName, ClassName, NameInGraph}) {
        name = nameOf(filter);
        if (!name.empty())
            return S_OK;
    }
    name = kDefaultComponentName;
    return S_FALSE;
}

HRESULT GetObjectFilterDisplayName(IUnknown& object, std::wstring& name)
{
    ComPtr<IBaseFilter> filter;
    RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&filter)));
    return GetFilterDisplayName(*filter, name);
}

HRESULT GetPinFilterName(IPin& pin, std::wstring& name)
{
    const ComPtr filter = FilterOf(pin);
    return filter ? StoreResult(&name, NameInGraph(*filter)) : E_POINTER;
}

Bstr GetPinFilterNameBstr(IPin& pin)
{
    std::wstring name;
    return SUCCEEDED(GetPinFilterName(pin, name)) ? Bstr(name) : Bstr();
}

HRESULT GetPinFilterClassId(IPin& pin, CLSID& clsid)
{
    const ComPtr filter = FilterOf(pin);
    return filter ? filter->GetClassID(&clsid) : E_POINTER;
}

RendererKind GetConnectedRendererKind(IPin& pin)
{
    CLSID clsid{};
    if (FAILED(GetPinFilterClassId(pin, clsid)))
        return RendererKind::Other;
    const auto* renderer = std::ranges::find_if(kRenderers, [&](const Renderer& row) { return row.clsid == clsid; });
    return renderer != std::end(kRenderers) ? renderer->kind : RendererKind::Other;
}

MediaKind GetPinMediaKind(IPin& pin)
{
    CMediaType type;
    if (FAILED(pin.ConnectionMediaType(&type)))
        return MediaKind::Unconnected;
    if (type.majortype == MEDIATYPE_Video)
        return MediaKind::Video;
    return type.majortype == MEDIATYPE_Audio ? MediaKind::Audio : MediaKind::Other;
}

bool GraphHasFilterClass(IFilterGraph& graph, REFCLSID clsid)
{
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph.EnumFilters(&filters)))
        return false;
    for (ComPtr<IBaseFilter> filter; filters->Next(1, &filter, nullptr) == S_OK;) {
        if (CLSID actual{}; SUCCEEDED(filter->GetClassID(&actual)) && actual == clsid)
            return true;
    }
    return false;
}

bool GraphHasFamilyFilter(IFilterGraph& graph)
{
    return std::ranges::any_of(kFamilyFilters, [&](REFCLSID clsid) { return GraphHasFilterClass(graph, clsid); });
}

HRESULT GetPinFrameRate(IPin& pin, double& rate)
{
    const std::optional found = FrameRateSearch().AtPin(pin);
    return found ? StoreResult(&rate, *found) : E_FAIL;
}

HRESULT GetUpstreamFrameRate(IBaseFilter& filter, double& rate)
{
    const std::optional found = FrameRateSearch().AtFilter(filter);
    return found ? StoreResult(&rate, *found) : E_FAIL;
}

HRESULT QueryServiceViaSite(IUnknown& object, REFGUID service, REFIID iid, void** result)
{
    ComPtr<IObjectWithSite> sited;
    RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&sited)));
    ComPtr<IServiceProvider> provider;
    if (FAILED(sited->GetSite(IID_PPV_ARGS(&provider))))
        RETURN_IF_FAILED(object.QueryInterface(IID_PPV_ARGS(&provider)));
    return provider->QueryService(service, iid, result);
}

} // namespace vorn
