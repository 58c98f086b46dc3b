/*
 * Asks DirectShow objects about themselves and writes the answers as texts or trace lines. The
 * Identify overloads wrap the two info queries and take over the reference that each hands out,
 * which lets the code climb from a pin to its filter and on to the graph. A pin's description
 * contains that of its filter, and the graph listing prints one for each filter.
 */
#include "common/trace/graph_trace.h"

#include "common/system/text.h"
#include "common/trace/formatters.h"
#include "common/trace/guid_names.h"
#include "dshow/com_ptr.h"
#include "trace/text_ring.h"
#include "trace/trace.h"

#include <vfwmsgs.h>

namespace vorn {

namespace {

// What a pin or a filter says of itself: its name, in UTF-8 like the trace file, and what it belongs to.
template <typename Owner>
struct Identity {
    HRESULT hr;
    std::string name;
    ComPtr<Owner> owner;

    // A successful info query has already added a reference to the owner, and Attach adopts it
    // without adding another, so it is released with this object. A null owner is a valid answer.
    // After a failure the name and owner stay empty.
    Identity(HRESULT result, const wchar_t* wideName, Owner* referenced) : hr(result)
    {
        if (FAILED(hr))
            return;
        owner.Attach(referenced);
        name = ToNarrow(wideName);
    }
};

Identity<IBaseFilter> Identify(IPin& pin)
{
    PIN_INFO info{};
    const HRESULT hr = pin.QueryPinInfo(&info);
    // The name lies in the local info, so it has to be converted before this function returns,
    // which the constructor does.
    return {hr, info.achName, info.pFilter};
}

Identity<IFilterGraph> Identify(IBaseFilter& filter)
{
    FILTER_INFO info{};
    const HRESULT hr = filter.QueryFilterInfo(&info);
    return {hr, info.achName, info.pGraph};
}

const char* TimeText(REFERENCE_TIME time)
{
    constexpr REFERENCE_TIME kUnitsPerMs = 10'000;
    // Reference times count units of 100 ns, so 15000000 gives "1.500s". The two limits go to
    // FormatLongLong, which has names for them.
    return time == INT64_MAX || time == -INT64_MAX ? FormatLongLong(time) : FormatMilliseconds(time / kUnitsPerMs);
}

struct SampleTimes {
    const char* start;
    const char* stop = nullptr; // null when there is not even a start
};

SampleTimes TimesOf(IMediaSample* sample)
{
    if (!sample)
        return {"NULL"};
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT hr = sample->GetTime(&start, &stop);
    // VFW_S_NO_STOP_TIME is a success code that comes with a valid start, so SUCCEEDED could not
    // tell the cases apart.
    if (hr != S_OK && hr != VFW_S_NO_STOP_TIME)
        return {"NO TIME"};
    // The word "NULL" for a missing stop is not a null pointer, so GetSampleTimesText still prints
    // a pair.
    return {TimeText(start), hr == S_OK ? TimeText(stop) : "NULL"};
}

} // namespace

const char* GetFilterDescription(IBaseFilter* filter)
{
    static TextRing<4, 500> texts;
    if (!filter)
        return "(NULL)";
    CLSID clsid{};
    // The class is asked for first so that even the error text can show the CLSID.
    const bool hasClass = SUCCEEDED(filter->GetClassID(&clsid));
    const std::wstring classText = hasClass ? FormatGuidString(clsid) : L"Unknown CLSID";

    const auto [hr, name, graph] = Identify(*filter);
    if (FAILED(hr))
        return texts.Format("Error %s calling QueryFilterInfo. FilterCLSID=%ls", GetHResultTextIfTracing(hr),
                            classText.c_str());
    if (const wchar_t* className = hasClass ? GetClsidNameText(classText.c_str()) : nullptr)
        return texts.Format("Filter=(Name=%s, CLSID=%ls, Name2=%s)", name.c_str(), classText.c_str(),
                            ToNarrow(className).c_str());
    return texts.Format("Filter=(Name=%s, CLSID=%ls)", name.c_str(), classText.c_str());
}

const char* GetPinDescription(IPin* pin)
{
    static TextRing<4, 500> texts;
    if (!pin)
        return "(NULL)";
    const auto [hr, name, filter] = Identify(*pin);
    if (FAILED(hr))
        return texts.Format("Error %s calling QueryPinInfo", GetHResultTextIfTracing(hr));
    if (!filter)
        return texts.Format("Filter = NULL, PinName=%s", name.c_str());
    // The filter's text lies in the ring of GetFilterDescription, so formatting here does not
    // overwrite it.
    return texts.Format("%s PinName=%s", GetFilterDescription(filter.Get()), name.c_str());
}

const char* GetObjectDescription(IUnknown* object)
{
    const ComPtr<IUnknown> unknown = object;
    if (const auto pin = unknown.As<IPin>())
        return GetPinDescription(pin.Get());
    if (const auto filter = unknown.As<IBaseFilter>())
        return GetFilterDescription(filter.Get());
    return "Unknown";
}

const char* GetSampleText(IMediaSample* sample)
{
    static TextRing<4, 100> texts;
    const SampleTimes times = TimesOf(sample);
    if (!sample)
        return times.start;
    // Both queries answer no with S_FALSE, which is also a success code, hence the comparison with
    // S_OK. A sample without times still shows its length, as in "NO TIME, 4096, Sync".
    return texts.Format("%s, %ld%s%s", times.start, sample->GetActualDataLength(),
                        sample->IsPreroll() == S_OK ? ", Preroll" : "", sample->IsSyncPoint() == S_OK ? ", Sync" : "");
}

const char* GetSampleTimesText(IMediaSample* sample)
{
    static TextRing<4, 100> texts;
    const SampleTimes times = TimesOf(sample);
    return times.stop ? texts.Format("%s, %s", times.start, times.stop) : times.start;
}

const char* GetSampleStartText(IMediaSample* sample)
{
    return TimesOf(sample).start;
}

void TracePin(const char* label, IPin* pin)
{
    // The test comes first because the description costs COM calls and a registry lookup.
    if (IsTracing())
        TraceFormat("\n%s: %s", label, GetPinDescription(pin));
}

void TraceFilterInfo(const char* label, IBaseFilter* filter)
{
    if (IsTracing())
        TraceFormat("\nTraceFilterInfo: %s - %s", label, GetFilterDescription(filter));
}

void TraceGraph(const char* label, IFilterGraph& graph)
{
    ComPtr<IEnumFilters> filters;
    if (const HRESULT hr = graph.EnumFilters(&filters); FAILED(hr))
        return TraceFormat("\nTraceGraph: %s - EnumFilters failed %s", label, GetHResultTextIfTracing(hr));
    TraceFormat("\nTraceGraph: %s - Filters:", label);
    // Any result other than S_OK ends the loop, be it the end of the list or a graph that changed
    // meanwhile, so the listing can be incomplete.
    for (ComPtr<IBaseFilter> filter; filters->Next(1, &filter, nullptr) == S_OK;)
        TraceFilterInfo(label, filter.Get());
}

void TraceContainingGraph(const char* label, IPin& pin)
{
    const auto [pinResult, pinName, filter] = Identify(pin);
    if (FAILED(pinResult))
        return TraceFormat("\nTraceContainingGraph: %s. Error %s calling QueryPinInfo", label,
                           GetHResultTextIfTracing(pinResult));
    if (!filter)
        return TraceFormat("\nTraceContainingGraph: %s: Pin Name=%s. pFilter=NULL", label, pinName.c_str());

    const auto [filterResult, filterName, graph] = Identify(*filter);
    if (FAILED(filterResult)) {
        return TraceFormat("\nTraceContainingGraph: %s. PinName=%s, Error %s calling pFilter->QueryFilterInfo", label,
                           pinName.c_str(), GetHResultTextIfTracing(filterResult));
    }
    // Written even when the filter is in no graph. The references held by the bindings keep filter
    // and graph alive until the function returns.
    TraceFormat("\nTraceContainingGraph: %s. PinName=%s, FilterName=%s%s", label, pinName.c_str(), filterName.c_str(),
                graph ? "" : ", pGraph=NULL");
    if (graph)
        TraceGraph("TraceContainingGraph", *graph);
}

} // namespace vorn
