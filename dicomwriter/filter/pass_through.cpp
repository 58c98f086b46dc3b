/*
 * Remembers the times of the last sample and reports them as the position, converted from media
 * time to the format in use. The pair is copied and replaced under one lock, so a start and a stop
 * read together belong to the same sample.
 */
#include "dicomwriter/filter/pass_through.h"

#include <uuids.h>

namespace vorn {

HRESULT CMuxPosPassThru::GetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    const std::optional<SampleTimes> times = LastSample();
    if (!times)
        return E_FAIL;

    const auto convert = [this](LONGLONG* target, REFERENCE_TIME time) {
        return !target || SUCCEEDED(ConvertTimeFormat(target, nullptr, time, &TIME_FORMAT_MEDIA_TIME));
    };
    // When either conversion fails, both values are given in media time, so the pair does not mix
    // two units.
    if (!convert(start, times->start) || !convert(stop, times->stop)) {
        StoreResult(start, times->start);
        StoreResult(stop, times->stop);
    }
    return S_OK;
}

void CMuxPosPassThru::NoteSample(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    const CAutoLock lock(m_lock);
    m_lastSample = {start, stop};
}

void CMuxPosPassThru::NoteEndOfStream()
{
    LONGLONG end = 0;
    if (LastSample() && SUCCEEDED(GetStopPosition(&end)))
        NoteSample(end, end);
}

void CMuxPosPassThru::ForgetSample()
{
    const CAutoLock lock(m_lock);
    m_lastSample.reset();
}

std::optional<CMuxPosPassThru::SampleTimes> CMuxPosPassThru::LastSample()
{
    const CAutoLock lock(m_lock);
    return m_lastSample;
}

} // namespace vorn
