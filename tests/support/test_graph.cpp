/*
 * Drives the system's filter graph and turns its asynchronous answers into plain results. State
 * changes go through Settle, which waits for them to finish. Events go through TakeEvent, which
 * records each end of a stream in m_ends; m_endsAwaited marks how many of these WaitForEnd has
 * handed out.
 */
#include "tests/support/test_graph.h"

#include "dshow/enumerators.h"

#include <sstream>

namespace vorn::test {
namespace {

constexpr long kPatienceMs = 120'000;

} // namespace

void Check(HRESULT hr)
{
    // Success codes such as S_FALSE pass. E_FAIL reads "HRESULT 0x80004005".
    if (FAILED(hr))
        throw std::runtime_error((std::ostringstream() << "HRESULT 0x" << std::hex << hr).str());
}

ComPtr<IPin> FreePin(IBaseFilter& filter, PIN_DIRECTION direction)
{
    for (const ComPtr<IPin>& pin : PinsOf(filter)) {
        PIN_DIRECTION actual{};
        Check(pin->QueryDirection(&actual));
        ComPtr<IPin> peer;
        if (actual == direction && pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED)
            return pin;
    }
    throw std::runtime_error("the filter has no free pin");
}

TestGraph::TestGraph()
{
    Check(m_graph.Create(CLSID_FilterGraph));
    Check(m_graph.As(m_control, IID_IMediaControl));
    Check(m_graph.As(m_events, IID_IMediaEvent));
    Check(m_graph.As<IMediaFilter>()->SetSyncSource(nullptr));
}

TestGraph::~TestGraph()
{
    Stop();
}

ComPtr<IBaseFilter> TestGraph::Create(REFCLSID clsid)
{
    ComPtr<IBaseFilter> filter;
    Check(filter.Create(clsid));
    return Add(filter);
}

HRESULT TestGraph::Connect(IBaseFilter& upstream, IBaseFilter& downstream, const AM_MEDIA_TYPE* type)
{
    return m_graph->ConnectDirect(FreePin(upstream, PINDIR_OUTPUT).Get(), FreePin(downstream, PINDIR_INPUT).Get(),
                                  type);
}

HRESULT TestGraph::Run()
{
    // Pausing first brings a filter's refusal to the caller; a bare Run may go on in the background and lose it.
    if (State() == State_Stopped)
        RETURN_IF_FAILED(m_control->Pause());
    return Settle(m_control->Run());
}

HRESULT TestGraph::Pause()
{
    return Settle(m_control->Pause());
}

HRESULT TestGraph::Stop()
{
    return Settle(m_control->Stop());
}

HRESULT TestGraph::Settle(HRESULT transition) const
{
    // A transition may answer S_FALSE while it is still going on. GetState then blocks until it is
    // done, and the caller gets S_OK.
    RETURN_IF_FAILED(transition);
    OAFilterState state = State_Stopped;
    return m_control->GetState(kPatienceMs, &state) == VFW_S_STATE_INTERMEDIATE ? VFW_E_TIMEOUT : S_OK;
}

FILTER_STATE TestGraph::State() const
{
    OAFilterState state = State_Stopped;
    // With no time to wait, this may report a state that the graph is still moving to.
    m_control->GetState(0, &state);
    return static_cast<FILTER_STATE>(state);
}

bool TestGraph::TakeEvent(long timeout)
{
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    if (FAILED(m_events->GetEvent(&code, &first, &second, timeout)))
        return false;
    // Other events are taken and dropped. An abort carries its error code in the first parameter,
    // which is read before the parameters are freed.
    if (code == EC_COMPLETE || code == EC_ERRORABORT)
        m_ends.push_back(code == EC_COMPLETE ? S_OK : static_cast<HRESULT>(first));
    m_events->FreeEventParams(code, first, second);
    return true;
}

HRESULT TestGraph::WaitForEnd()
{
    // Wine's graph may wake its reader without an event, long before the time is up.
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    // An end that Errors or Completions took from the queue earlier is still in m_ends, and is
    // returned without waiting.
    while (m_endsAwaited == m_ends.size()) {
        if (!TakeEvent(kPatienceMs) && GetTickCount64() >= deadline)
            return VFW_E_TIMEOUT;
    }
    return m_ends[m_endsAwaited++];
}

HRESULT TestGraph::RunToEnd()
{
    // Errors empties the event queue into m_ends, so it has to come before the next line, which
    // skips the ends of earlier runs.
    const size_t earlierErrors = Errors().size();
    m_endsAwaited = m_ends.size();

    const HRESULT started = Run();
    const HRESULT ended = SUCCEEDED(started) ? WaitForEnd() : started;
    // Stops after a failure too, so that the graph is not left running.
    const HRESULT stopped = Stop();
    RETURN_IF_FAILED(ended);
    RETURN_IF_FAILED(stopped);
    const std::vector errors = Errors();
    // Errors keep their order, so the first one beyond the old count belongs to this run or its
    // stop.
    return errors.size() > earlierErrors ? errors[earlierErrors] : S_OK;
}

std::vector<HRESULT> TestGraph::Errors()
{
    while (TakeEvent(0)) {
    }
    // Works on a copy, as erasing from m_ends would upset m_endsAwaited.
    std::vector errors = m_ends;
    std::erase(errors, S_OK);
    return errors;
}

int TestGraph::Completions()
{
    // Has to precede the reading of m_ends.size(), since it may add ends. Three ends with one
    // error make 2 completions.
    const size_t errors = Errors().size();
    return static_cast<int>(m_ends.size() - errors);
}

} // namespace vorn::test
