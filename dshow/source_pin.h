// An output pin that pushes samples from a thread of its own, from the filter's pause to its stop.
#pragma once

#include "dshow/output_pin.h"

#include <thread>

namespace vorn {

class CSourceStream : public CBaseOutputPin {
public:
    // The pin offers this one type, in buffers of at least `bufferSize` bytes.
    CSourceStream(CBaseFilter& filter, CMediaType type, LONG bufferSize);

    HRESULT Active() override;
    HRESULT Inactive() override;

protected:
    // On the pin's thread: makes the next sample of a run, counted from 0. S_FALSE ends the stream; a failure aborts
    // it.
    virtual HRESULT FillBuffer(size_t index, IMediaSample& sample) = 0;
    // On the pin's thread, last: `hr` is S_OK at the end of the stream, else what kept a sample from being delivered.
    virtual void OnStreamEnd(HRESULT hr);

    HRESULT CheckMediaType(const CMediaType& type) override { return type == m_offer ? S_OK : S_FALSE; }
    std::vector<CMediaType> PreferredMediaTypes() override { return {m_offer}; }
    void DecideBufferSize(ALLOCATOR_PROPERTIES& properties) override;

private:
    HRESULT PushSamples();

    const CMediaType m_offer;
    const LONG m_bufferSize;
    std::jthread m_thread;
};

} // namespace vorn
