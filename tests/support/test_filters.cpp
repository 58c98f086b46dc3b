/*
 * Builds the two ends of a test's filter chain. The source's pin fills buffers from a fixed list
 * on each run and reports the outcome through a future, while the sink's pin copies what arrives
 * into a list under a lock. Streaming and test code may run on different threads, and meet only at
 * that future and that lock. Helpers make the samples and the video types that the source is
 * given.
 */
#include "tests/support/test_filters.h"

#include "dshow/video_format.h"

#include <future>

namespace vorn::test {
namespace {

constexpr std::chrono::minutes kPatience{2};

// At least 1 MiB and at most 64 MiB go by the type, but a larger sample still raises the result.
// This leaves room for a later Push with more bytes than the type tells of.
LONG BufferSizeFor(const CMediaType& type, const std::vector<Sample>& samples)
{
    size_t size = std::clamp<size_t>(type.lSampleSize, 1 << 20, 1 << 26);
    for (const Sample& sample : samples)
        size = std::max(size, sample.bytes.size());
    return static_cast<LONG>(size);
}

HRESULT Fill(IMediaSample& buffer, const Sample& sample)
{
    BYTE* bytes = nullptr;
    RETURN_IF_FAILED(buffer.GetPointer(&bytes));
    // The length is set before the copy, so that a buffer too small for it can refuse before bytes
    // are written past its end.
    RETURN_IF_FAILED(buffer.SetActualDataLength(static_cast<LONG>(sample.bytes.size())));
    std::ranges::copy(sample.bytes, bytes);

    REFERENCE_TIME start = sample.start.value_or(0);
    REFERENCE_TIME stop = sample.stop.value_or(0);
    // Null pointers matter here: buffers are used again, and would otherwise keep the times of an
    // earlier sample.
    RETURN_IF_FAILED(buffer.SetTime(sample.start ? &start : nullptr, sample.stop ? &stop : nullptr));
    // A copy, since SetMediaType takes a pointer to a type that is not const.
    if (std::optional type = sample.type)
        RETURN_IF_FAILED(buffer.SetMediaType(&*type));
    return buffer.SetSyncPoint(TRUE);
}

// A clip of a known length that stays at its start. What is not overridden finds nobody to pass to: E_NOTIMPL.
class ClipSeeking final : public CPosPassThru {
public:
    ClipSeeking(CBasePin& pin, REFERENCE_TIME duration) : CPosPassThru(pin.GetOwner(), pin), m_duration(duration) {}

    STDMETHODIMP IsFormatSupported(const GUID* format) override
    {
        return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetDuration(LONGLONG* duration) override { return StoreResult(duration, m_duration); }
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override { return StoreResult(stop, m_duration); }
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override { return StoreResult(current, 0); }
    STDMETHODIMP get_Duration(REFTIME* seconds) override
    {
        // Times count units of 100 ns, so 1000 * 10,000 of them make a second: 25,000,000 gives
        // 2.5.
        return StoreResult(seconds, m_duration / (1000.0 * kMillisecond));
    }

private:
    const REFERENCE_TIME m_duration;
};

} // namespace

std::vector<Sample> Timed(const std::vector<Bytes>& frames, REFERENCE_TIME frameTime)
{
    std::vector<Sample> samples;
    for (const Bytes& frame : frames) {
        // The samples made so far number the frame. At 40 ms the third one starts at 2 * 400,000 =
        // 800,000 and stops at 1,200,000.
        const REFERENCE_TIME start = std::ssize(samples) * frameTime;
        samples.push_back({frame, start, start + frameTime});
    }
    return samples;
}

std::vector<Sample> InPieces(const Bytes& stream, size_t size)
{
    std::vector<Sample> samples;
    // The last piece takes what is left: 10 bytes in pieces of 4 give 4, 4 and 2. An empty stream
    // gives no samples; the size has to be above 0 for the loop to advance.
    for (size_t at = 0; at < stream.size(); at += size)
        samples.push_back({Bytes(stream.data() + at, stream.data() + std::min(at + size, stream.size()))});
    return samples;
}

CMediaType VideoType(REFGUID subtype, int width, int height, int bits, REFERENCE_TIME frameTime, const Bytes& tail)
{
    CMediaType type(MEDIATYPE_Video, subtype);
    type.SetFormatType(FORMAT_VideoInfo);
    std::ranges::copy(tail, type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER) + tail.size()) + sizeof(VIDEOINFOHEADER));
    FormatAs<VIDEOINFOHEADER>(type)->AvgTimePerFrame = frameTime;

    BITMAPINFOHEADER& header = *GetBitmapInfoHeader(type);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    // Only a subtype built from a four-character code equals the one rebuilt from its first field.
    // The RGB subtypes do not, and get BI_RGB.
    header.biCompression = subtype == FourCcSubtype(subtype.Data1) ? subtype.Data1 : BI_RGB;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 4 units of
    // 32, or 16 bytes. The height may be negative for rows from the top, hence its absolute value;
    // the product is 64 bits wide so that it does not overflow.
    header.biSizeImage = (std::int64_t{width} * bits + 31) / 32 * 4 * AbsoluteHeight(header);
    type.SetSampleSize(header.biSizeImage);
    return type;
}

class TestSource::Pin final : public CSourceStream {
public:
    // The base and m_seeking read the samples before m_samples takes them over. This holds because
    // m_seeking is declared before m_samples, so keep that order.
    Pin(CBaseFilter& filter, const CMediaType& type, std::vector<Sample> samples, Ending ending)
        : CSourceStream(filter, type, BufferSizeFor(type, samples)),
          m_seeking(*this, samples.empty() ? 0 : samples.back().stop.value_or(0)),
          m_samples(std::move(samples)),
          m_ending(ending)
    {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition)
            return m_seeking.NonDelegatingQueryInterface(iid, object);
        return CSourceStream::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT Active() override
    {
        // A promise can be fulfilled only once, so each run needs a new one. It has to be in place
        // before the base class starts the run that will fulfil it.
        m_pushed = {};
        m_outcome = m_pushed.get_future();
        return CSourceStream::Active();
    }

    // Call it after a run has begun, since Active makes the future. The future is shared, so the
    // outcome can be asked for repeatedly.
    HRESULT WaitUntilPushed() const
    {
        return m_outcome.wait_for(kPatience) == std::future_status::ready ? m_outcome.get() : VFW_E_TIMEOUT;
    }

private:
    HRESULT FillBuffer(size_t index, IMediaSample& sample) override
    {
        if (index < m_samples.size())
            return Fill(sample, m_samples[index]);
        // Past the last sample, S_FALSE ends the pushing normally, for StayOpen as well.
        return m_ending == Ending::Failure ? E_FAIL : S_FALSE;
    }

    void OnStreamEnd(HRESULT hr) override
    {
        // With StayOpen the end is kept from downstream. The promise comes last, so a waiter wakes
        // after the end of stream has been passed on.
        if (m_ending == Ending::EndOfStream)
            CSourceStream::OnStreamEnd(hr);
        m_pushed.set_value(hr);
    }

    ClipSeeking m_seeking;
    const std::vector<Sample> m_samples;
    const Ending m_ending;
    std::promise<HRESULT> m_pushed;
    std::shared_future<HRESULT> m_outcome;
};

// The base class owns the pin through a pointer, so the reference stays good when its list of pins
// grows.
TestSource::TestSource(const CMediaType& type, std::vector<Sample> samples, Ending ending, REFCLSID clsid)
    : TestFilter(clsid), m_pin(AddPin<Pin>(type, std::move(samples), ending))
{}

CBaseOutputPin& TestSource::Output()
{
    return m_pin;
}

HRESULT TestSource::WaitUntilPushed()
{
    return m_pin.WaitUntilPushed();
}

HRESULT TestSource::Push(const Sample& sample)
{
    ComPtr<IMediaSample> buffer;
    RETURN_IF_FAILED(m_pin.GetDeliveryBuffer(buffer));
    RETURN_IF_FAILED(Fill(*buffer, sample));
    return m_pin.Deliver(*buffer);
}

HRESULT TestSource::Flush()
{
    RETURN_IF_FAILED(m_pin.DeliverBeginFlush());
    return m_pin.DeliverEndFlush();
}

class TestSink::Pin final : public CRenderedInputPin {
public:
    explicit Pin(CBaseFilter& filter) : CRenderedInputPin(filter, L"Input") {}

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        // Anything but S_OK, S_FALSE included, means that the sample is not to be kept.
        if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
            return hr;
        const CAutoLock guard(lock);
        // The count of samples kept is the number of this one. The failing sample is not added, so
        // a further one would fail too. Without a failing index the comparison is false.
        if (received.size() == failingIndex)
            return AbortStreaming(failure);
        BYTE* bytes = nullptr;
        RETURN_IF_FAILED(sample->GetPointer(&bytes));
        // The bytes are copied because the buffer goes back to its allocator for reuse.
        received.emplace_back(bytes, bytes + sample->GetActualDataLength());
        return S_OK;
    }

    CCritSec lock;
    std::vector<Bytes> received;
    std::optional<size_t> failingIndex;
    HRESULT failure = S_OK;

private:
    HRESULT CheckMediaType(const CMediaType& type) override { return type.IsValid() ? S_OK : E_INVALIDARG; }
};

TestSink::TestSink(REFCLSID clsid) : TestFilter(clsid), m_pin(AddPin<Pin>()), m_seeking(GetOwner(), m_pin) {}

HRESULT TestSink::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // The graph knows a renderer by its seeking.
    if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition)
        return m_seeking.NonDelegatingQueryInterface(iid, object);
    return TestFilter::NonDelegatingQueryInterface(iid, object);
}

CRenderedInputPin& TestSink::Input()
{
    return m_pin;
}

// Returns a copy made under the lock, so a test can look at it while samples still arrive.
std::vector<Bytes> TestSink::Received()
{
    const CAutoLock guard(m_pin.lock);
    return m_pin.received;
}

void TestSink::FailAt(size_t index, HRESULT failure)
{
    const CAutoLock guard(m_pin.lock);
    m_pin.failingIndex = index;
    m_pin.failure = failure;
}

} // namespace vorn::test
