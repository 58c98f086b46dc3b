// Breaks and remakes every connection downstream of a pin, so that a changed media type reaches all the filters.
#pragma once

#include "dshow/com_ptr.h"
#include "dshow/media_type.h"

#include <vector>

namespace vorn {

// Only the first record of a list can lack its input pin: its output pin was not connected.
struct ConnectionRecord {
    ComPtr<IBaseFilter> upstream;
    ComPtr<IPin> output;
    ComPtr<IPin> input;
    ComPtr<IBaseFilter> downstream;
};

// In the order of a depth-first walk.
using ConnectionRecords = std::vector<ConnectionRecord>;
inline constexpr size_t kMaxConnectionRecords = 16384;

// A running graph is stopped for this and run again. `type`, which may be null, is for the pin's own connection. Every
// connection is attempted, and the first failure is the result.
HRESULT ReconnectFromPin(IGraphBuilder& graph, IPin& output, const AM_MEDIA_TYPE* type);
HRESULT ReconnectFromGraphObject(IUnknown& graph, IPin& output, const AM_MEDIA_TYPE* type);
// Does nothing for a pin that is not connected.
HRESULT ReconnectPinGraph(IUnknown& graph, IPin& output);

// The steps of the above. The walk passes each filter once; a list that would be too long is E_OUTOFMEMORY.
HRESULT CollectConnectionsFromPin(IPin& output, ConnectionRecords& records);
HRESULT CollectDownstreamConnections(IBaseFilter& filter, ConnectionRecords& records);
HRESULT DisconnectRecords(const ConnectionRecords& records);
HRESULT ReconnectRecords(IGraphBuilder& graph, const AM_MEDIA_TYPE* type, const ConnectionRecords& records);

inline void ReleaseConnectionRecords(ConnectionRecords& records)
{
    records.clear();
}

// Disconnects both ends of the pin's connection, if it has one.
HRESULT DisconnectPinPair(IPin& pin);

} // namespace vorn
