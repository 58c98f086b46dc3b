// Seeking goes to the upstream filter, but the position is that of the last sample that the writer took.
#pragma once

#include "dshow/lock.h"
#include "dshow/pos_pass_thru.h"

#include <optional>

namespace vorn {

class CMuxPosPassThru : public CPosPassThru {
public:
    using CPosPassThru::CPosPassThru;

    HRESULT GetMediaTime(LONGLONG* start, LONGLONG* stop) override;

    void NoteSample(REFERENCE_TIME start, REFERENCE_TIME stop);
    // The position stays at the end of the stream.
    void NoteEndOfStream();
    void ForgetSample();

private:
    struct SampleTimes {
        REFERENCE_TIME start;
        REFERENCE_TIME stop;
    };

    std::optional<SampleTimes> LastSample();

    CCritSec m_lock;
    std::optional<SampleTimes> m_lastSample;
};

} // namespace vorn
