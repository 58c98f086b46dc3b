// The system's filter graph, as a test drives it. It keeps COM initialised, so declare it before what it is to hold.
#pragma once

#include "dshow/apartment.h"
#include "tests/support/test_filters.h"

namespace vorn::test {

// Throws for a failure, which fails the test.
void Check(HRESULT hr);

// A filter's first pin of that direction that is not connected; throws when there is none.
ComPtr<IPin> FreePin(IBaseFilter& filter, PIN_DIRECTION direction);

class TestGraph {
public:
    // The graph has no clock, so that samples flow as fast as they can.
    TestGraph();
    ~TestGraph();

    IGraphBuilder& Builder() const { return *m_graph; }

    // Each of these adds a filter, and returns it.
    template <class Filter>
    ComPtr<Filter> Add(ComPtr<Filter> filter, const wchar_t* name = nullptr)
    {
        Check(m_graph->AddFilter(filter.Get(), name));
        return filter;
    }
    template <class Filter, class... Arguments>
    ComPtr<Filter> Make(Arguments&&... arguments)
    {
        return Add(MakeCom<Filter>(std::forward<Arguments>(arguments)...));
    }
    ComPtr<IBaseFilter> Create(REFCLSID clsid);

    // Joins the first free pins, with no filter between them.
    HRESULT Connect(IBaseFilter& upstream, IBaseFilter& downstream, const AM_MEDIA_TYPE* type = nullptr);

    // These wait for the new state, and answer S_OK or a failure.
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    FILTER_STATE State() const;

    // Waits for the next EC_COMPLETE (S_OK) or EC_ERRORABORT (its code); VFW_E_TIMEOUT when neither comes.
    HRESULT WaitForEnd();
    // Run, WaitForEnd and Stop: the first failure, an EC_ERRORABORT of the stop included.
    HRESULT RunToEnd();

    // What the graph has told so far: the code of every EC_ERRORABORT, and the number of EC_COMPLETE.
    std::vector<HRESULT> Errors();
    int Completions();

private:
    HRESULT Settle(HRESULT transition) const;
    bool TakeEvent(long timeout);

    ComApartment m_apartment;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEvent> m_events;
    std::vector<HRESULT> m_ends;
    size_t m_endsAwaited = 0;
};

} // namespace vorn::test
