// Filters for tests to put around the one under test: a source of given samples, and a sink that keeps what it gets.
#pragma once

#include "dshow/input_pin.h"
#include "dshow/pos_pass_thru.h"
#include "dshow/source_pin.h"
#include "tests/support/files.h"

namespace vorn::test {

inline constexpr REFERENCE_TIME kMillisecond = 10'000;

struct Sample {
    Bytes bytes;
    // Without a start the sample has no times; without a stop, a start only.
    std::optional<REFERENCE_TIME> start = {};
    std::optional<REFERENCE_TIME> stop = {};
    // A type that the sample announces.
    std::optional<CMediaType> type = {};
};

// One sample a frame, timed back to back.
std::vector<Sample> Timed(const std::vector<Bytes>& frames, REFERENCE_TIME frameTime = 40 * kMillisecond);
// A stream cut into samples of `size` bytes, without times.
std::vector<Sample> InPieces(const Bytes& stream, size_t size);

// A FORMAT_VideoInfo type, with `tail` (a palette, a header's extension) behind the 40 bytes of its bitmap header. The
// compression is the subtype's four-character code where it has one, else BI_RGB.
CMediaType VideoType(REFGUID subtype, int width, int height, int bits, REFERENCE_TIME frameTime = 40 * kMillisecond,
                     const Bytes& tail = {});

// A filter that owns its lock and its pins.
class TestFilter : public CBaseFilter {
public:
    explicit TestFilter(REFCLSID clsid = GUID_NULL) : CBaseFilter(nullptr, m_filterLock, clsid) {}

    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    CBasePin* GetPin(int index) override { return m_pins[index].get(); }

    template <class Pin, class... Arguments>
    Pin& AddPin(Arguments&&... arguments)
    {
        return static_cast<Pin&>(*m_pins.emplace_back(new Pin(*this, std::forward<Arguments>(arguments)...)));
    }

private:
    CCritSec m_filterLock;
    std::vector<std::unique_ptr<CBasePin>> m_pins;
};

// An input pin that takes any type and drops every sample.
class OpenInputPin : public CBaseInputPin {
public:
    explicit OpenInputPin(CBaseFilter& filter, std::wstring name = L"Input") : CBaseInputPin(filter, std::move(name)) {}

protected:
    HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
};

enum class Ending {
    EndOfStream,
    StayOpen, // as a camera does; the test may go on with Push, Flush and EndOfStream
    Failure,  // the source aborts with E_FAIL
};

// Pushes its samples anew on every run. Its pin answers IMediaSeeking, with the last stop time as its duration.
class TestSource : public TestFilter {
public:
    explicit TestSource(const CMediaType& type, std::vector<Sample> samples = {}, Ending ending = Ending::EndOfStream,
                        REFCLSID clsid = GUID_NULL);

    CBaseOutputPin& Output();

    // Waits until this run has pushed all its samples (S_OK), or one was refused (the answer to it).
    HRESULT WaitUntilPushed();

    // These deliver on the caller's thread. A sample may be as large as the type's or any given at first, or 1 MiB.
    HRESULT Push(const Sample& sample);
    HRESULT Flush();
    HRESULT EndOfStream() { return Output().DeliverEndOfStream(); }

private:
    class Pin;
    Pin& m_pin;
};

// A renderer of any type.
class TestSink : public TestFilter {
public:
    explicit TestSink(REFCLSID clsid = GUID_NULL);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    CRenderedInputPin& Input();
    std::vector<Bytes> Received();
    // Has the sample of this number, counted from 0, abort the stream.
    void FailAt(size_t index, HRESULT failure);

private:
    class Pin;
    Pin& m_pin;
    CPosPassThru m_seeking;
};

} // namespace vorn::test
