// Filters, pins, samples and graphs as trace texts and lines. The texts are to be used at once.
#pragma once

#include <strmif.h>

namespace vorn {

const char* GetFilterDescription(IBaseFilter* filter);
const char* GetPinDescription(IPin* pin);
const char* GetObjectDescription(IUnknown* object);

// Start time, length and flags; start and stop time; the start time alone.
const char* GetSampleText(IMediaSample* sample);
const char* GetSampleTimesText(IMediaSample* sample);
const char* GetSampleStartText(IMediaSample* sample);

void TracePin(const char* label, IPin* pin);
void TraceFilterInfo(const char* label, IBaseFilter* filter);

// A line for each filter of the graph, or of the graph that the pin belongs to.
void TraceGraph(const char* label, IFilterGraph& graph);
void TraceContainingGraph(const char* label, IPin& pin);

} // namespace vorn
