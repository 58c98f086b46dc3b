// A source filter whose samples come from a function.
#pragma once

#include "dshow/source_pin.h"

#include <functional>

namespace record {

// Everything about streaming lies in the one pin, which calls the producer for each buffer it is
// asked to fill; the filter itself only hands out that pin and passes on its counts.
class PushSource final : public vorn::CBaseFilter {
public:
    // Writes sample number `index` and tells its length; 0 ends the stream, and nothing is a failure of the input.
    using Producer = std::function<std::optional<size_t>(size_t index, std::span<BYTE> buffer)>;

    PushSource(const vorn::CMediaType& type, REFERENCE_TIME sampleTime, Producer producer)
        : CBaseFilter(nullptr, m_filterLock, GUID_NULL), m_pin(*this, type, sampleTime, std::move(producer))
    {}

    int GetPinCount() override { return 1; }
    vorn::CBasePin* GetPin(int) override { return &m_pin; }

    // Both counts are atomic, so they can be read while another thread is filling samples.
    size_t Samples() const { return m_pin.samples; }
    std::uint64_t Bytes() const { return m_pin.bytes; }

private:
    class Pin final : public vorn::CSourceStream {
    public:
        Pin(CBaseFilter& filter, const vorn::CMediaType& type, REFERENCE_TIME sampleTime, Producer producer)
            : CSourceStream(filter, type, type.GetSampleSize()),
              m_sampleTime(sampleTime),
              m_producer(std::move(producer))
        {}

        std::atomic<size_t> samples = 0;
        std::atomic<std::uint64_t> bytes = 0;

    private:
        HRESULT FillBuffer(size_t index, IMediaSample& sample) override
        {
            BYTE* buffer = nullptr;
            RETURN_IF_FAILED(sample.GetPointer(&buffer));
            // The span is as long as one sample of the current media type, and the producer must
            // not write beyond it.
            const std::optional length = m_producer(index, {buffer, CurrentMediaType().GetSampleSize()});
            if (!length)
                return VFW_E_INVALID_FILE_FORMAT;
            // True only for an optional that holds 0, as the empty one has already returned above.
            if (length == 0)
                return S_FALSE;

            // Times come from the index, not from a running sum: with a sample time of 400000,
            // sample 3 runs from 1200000 to 1600000.
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(index) * m_sampleTime;
            REFERENCE_TIME stop = start + m_sampleTime;
            RETURN_IF_FAILED(sample.SetTime(&start, &stop));
            // A failed producer, the end of the stream and a refused time all return earlier, so
            // none of them is counted.
            ++samples;
            bytes += *length;
            return sample.SetActualDataLength(static_cast<LONG>(*length));
        }

        const REFERENCE_TIME m_sampleTime;
        const Producer m_producer;
    };

    vorn::CCritSec m_filterLock;
    Pin m_pin;
};

} // namespace record
