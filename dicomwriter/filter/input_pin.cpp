/*
 * Takes samples from the upstream filter and hands their bytes to the writer one at a time,
 * holding each back while the graph is paused. Two events end that wait: Run and Inactive set one,
 * BeginFlush the other. Receive keeps the receive lock for its whole length, wait included, so
 * EndOfStream, EndFlush and Inactive come after the sample under way. Sample times go to the
 * pass-through, which reports the position from them.
 */
#include "dicomwriter/filter/input_pin.h"

#include "dicomwriter/filter/writer.h"

namespace vorn {
namespace {

// In a graph that stays paused, a sample is taken after this long all the same.
constexpr DWORD kPausedWaitMilliseconds = 5000;

// Manual reset keeps the event set for all later waits, so after Run samples pass without delay
// until Active resets it.
UniqueHandle NewManualEvent()
{
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        throw std::bad_alloc();
    return event;
}

} // namespace

CDICOMWrtInputPin::CDICOMWrtInputPin(CDICOMWrt& writer, CBaseFilter& filter)
    : CRenderedInputPin(filter, L"Input"),
      m_writer(writer),
      m_passThrough(filter.GetOwner(), *this),
      m_receiveEvent(NewManualEvent()),
      m_flushEvent(NewManualEvent())
{}

// A recording has one format, so no type is taken while the filter is active.
HRESULT CDICOMWrtInputPin::CheckMediaType(const CMediaType& type)
{
    InputFormat format;
    return Filter().IsStopped() ? ReadInputFormat(type, format) : E_INVALIDARG;
}

HRESULT CDICOMWrtInputPin::CompleteConnect(IPin& /*peer*/)
{
    return m_writer.CompleteConnection();
}

HRESULT CDICOMWrtInputPin::Active()
{
    ResetEvent(m_receiveEvent.Get());
    ResetEvent(m_flushEvent.Get());
    return CRenderedInputPin::Active();
}

HRESULT CDICOMWrtInputPin::Run()
{
    SetEvent(m_receiveEvent.Get());
    return CRenderedInputPin::Run();
}

HRESULT CDICOMWrtInputPin::Inactive()
{
    // Set before the lock is taken: a sample held back in Receive owns the lock, and stopping
    // would otherwise have to sit out its timeout.
    SetEvent(m_receiveEvent.Get());
    const CAutoLock lock(m_receiveLock);
    return CRenderedInputPin::Inactive();
}

STDMETHODIMP CDICOMWrtInputPin::Receive(IMediaSample* sample)
{
    const CAutoLock lock(m_receiveLock);
    if (CheckStreaming() == S_OK) {
        const HANDLE events[] = {m_receiveEvent.Get(), m_flushEvent.Get()};
        WaitForMultipleObjects(std::size(events), events, FALSE, kPausedWaitMilliseconds);
    }
    if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
        return hr;

    const HRESULT hr = ComGuard([&] { return ProcessSample(*sample); });
    return FAILED(hr) ? AbortStreaming(hr) : S_OK;
}

HRESULT CDICOMWrtInputPin::ProcessSample(IMediaSample& sample)
{
    const LONG length = sample.GetActualDataLength();
    // An empty sample is dropped before its times are noted, so it does not move the reported
    // position.
    if (length <= 0)
        return S_OK;

    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const bool timed = SUCCEEDED(sample.GetTime(&start, &stop));
    if (timed)
        m_passThrough.NoteSample(start, stop);

    BYTE* bytes = nullptr;
    RETURN_IF_FAILED(sample.GetPointer(&bytes));
    return m_writer.ProcessSample({bytes, std::size_t(length)}, timed ? stop - start : 0);
}

STDMETHODIMP CDICOMWrtInputPin::EndOfStream()
{
    const CAutoLock lock(m_receiveLock);
    m_passThrough.NoteEndOfStream();
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CDICOMWrtInputPin::BeginFlush()
{
    // Takes no receive lock, since a waiting sample holds it. The base call comes first, so that
    // the sample woken by the event finds the flush already begun.
    const HRESULT hr = CRenderedInputPin::BeginFlush();
    SetEvent(m_flushEvent.Get());
    return hr;
}

STDMETHODIMP CDICOMWrtInputPin::EndFlush()
{
    // A sample that the flush woke has to find it still going on.
    const CAutoLock lock(m_receiveLock);
    ResetEvent(m_flushEvent.Get());
    m_passThrough.ForgetSample();
    return CRenderedInputPin::EndFlush();
}

} // namespace vorn
