/*
 * Stops a graph, takes apart the connections downstream of an output pin, makes them again and
 * restarts the graph if it was running. A recursive walk first lists the connections, and the list
 * is then gone through twice in the same order, to disconnect and to reconnect. The records hold
 * references to pins and filters, because the graph can no longer be walked once its pins are
 * apart. One failed connection does not end either pass.
 */
#include "common/media/reconnect.h"

#include "dshow/enumerators.h"
#include "dshow/pin_queries.h"

#include <control.h>
#include <vfwmsgs.h>

namespace vorn {
namespace {

constexpr LONG kStateTimeoutMs = 1000;

OAFilterState StateOf(IMediaControl& control)
{
    // A graph that does not tell its state does not count as stopped.
    OAFilterState state = State_Paused;
    control.GetState(kStateTimeoutMs, &state);
    return state;
}

void KeepFirstFailure(HRESULT& result, HRESULT hr)
{
    if (SUCCEEDED(result) && FAILED(hr))
        result = hr;
}

// Appends the pin's connection and, unless another road has led to the filter behind it, all that follow.
HRESULT Collect(IBaseFilter& filter, IPin& output, ConnectionRecords& records)
{
    // Each level of the recursion adds a record, so this limit also bounds its depth.
    if (records.size() == kMaxConnectionRecords)
        return E_OUTOFMEMORY;
    const ComPtr input = PeerOf(output);
    const ComPtr<IBaseFilter> downstream = input ? FilterOf(*input) : nullptr;
    // Looked up before the new record is added, which would itself match. Comparing the upstream
    // side too ends a loop that leads back to the starting filter. Where two branches join, both
    // connections are recorded, but what follows the shared filter is walked once.
    const bool visited = std::ranges::any_of(records, [&](const ConnectionRecord& record) {
        return record.downstream == downstream || record.upstream == downstream;
    });
    records.push_back({&filter, &output, input, downstream});
    return downstream && !visited ? CollectDownstreamConnections(*downstream, records) : S_OK;
}

HRESULT ReconnectStopped(IGraphBuilder& graph, IPin& output, const AM_MEDIA_TYPE* type)
{
    ConnectionRecords records;
    // A failure here returns while every connection is still in place.
    RETURN_IF_FAILED(CollectConnectionsFromPin(output, records));
    HRESULT result = DisconnectRecords(records);
    // Runs even after a failed disconnection, so that the pins that did come apart are joined
    // again.
    KeepFirstFailure(result, ReconnectRecords(graph, type, records));
    return result;
}

} // namespace

HRESULT ReconnectFromPin(IGraphBuilder& graph, IPin& output, const AM_MEDIA_TYPE* type)
{
    const auto control = ComPtr(&graph).As<IMediaControl>(IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    const OAFilterState before = StateOf(*control);
    // Only a graph that was running is run again; a paused one stays stopped.
    const auto restart = [&] { return before == State_Running ? control->Run() : S_OK; };
    // The graph counts itself stopped when one of its filters refused to stop, and that filter would refuse to let go
    // of its pins, leaving the connections half broken. The others start again, as they were.
    const HRESULT stop = before != State_Stopped ? control->Stop() : S_OK;
    if (FAILED(stop) || StateOf(*control) != State_Stopped) {
        if (FAILED(stop))
            restart();
        return VFW_E_NOT_STOPPED;
    }

    HRESULT result = ComGuard([&] { return ReconnectStopped(graph, output, type); });
    // The restart follows a failed reconnection too, and its own failure is reported only when
    // there was none before.
    KeepFirstFailure(result, restart());
    return result;
}

HRESULT ReconnectFromGraphObject(IUnknown& graph, IPin& output, const AM_MEDIA_TYPE* type)
{
    ComPtr<IGraphBuilder> builder;
    RETURN_IF_FAILED(graph.QueryInterface(IID_PPV_ARGS(&builder)));
    return ReconnectFromPin(*builder, output, type);
}

HRESULT ReconnectPinGraph(IUnknown& graph, IPin& output)
{
    // Tested before the graph is touched, so that an unconnected pin does not cause it to stop.
    if (!PeerOf(output))
        return S_OK;
    const auto builder = ComPtr(&graph).As<IGraphBuilder>();
    return builder ? ReconnectFromPin(*builder, output, nullptr) : E_UNEXPECTED;
}

HRESULT CollectConnectionsFromPin(IPin& output, ConnectionRecords& records)
{
    const ComPtr filter = FilterOf(output);
    return filter ? Collect(*filter, output, records) : E_FAIL;
}

HRESULT CollectDownstreamConnections(IBaseFilter& filter, ConnectionRecords& records)
{
    for (const ComPtr<IPin>& pin : PinsOf(filter)) {
        if (!IsInputPin(*pin) && PeerOf(*pin))
            RETURN_IF_FAILED(Collect(filter, *pin, records));
    }
    return S_OK;
}

HRESULT DisconnectRecords(const ConnectionRecords& records)
{
    HRESULT result = records.empty() ? E_INVALIDARG : S_OK;
    for (const ConnectionRecord& record : records)
        KeepFirstFailure(result, DisconnectPinPair(*record.output));
    return result;
}

HRESULT ReconnectRecords(IGraphBuilder& graph, const AM_MEDIA_TYPE* type, const ConnectionRecords& records)
{
    HRESULT result = records.empty() ? E_INVALIDARG : S_OK;
    for (const ConnectionRecord& record : records) {
        // The first record alone gets the type; the later ones get null and leave the choice to
        // the pins.
        const AM_MEDIA_TYPE* const wanted = std::exchange(type, nullptr);
        // ConnectDirect puts no filter between the pins. Connect, the second attempt, may add
        // some, and it is not given the wanted type.
        if (record.input && FAILED(graph.ConnectDirect(record.output.Get(), record.input.Get(), wanted)))
            KeepFirstFailure(result, graph.Connect(record.output.Get(), record.input.Get()));
    }
    return result;
}

HRESULT DisconnectPinPair(IPin& pin)
{
    // Fetched first, because the pin no longer knows its peer after Disconnect.
    const ComPtr peer = PeerOf(pin);
    if (!peer)
        return S_OK;
    RETURN_IF_FAILED(pin.Disconnect());
    return peer->Disconnect();
}

} // namespace vorn
