// The start and the end of an entropy-coded segment, and the restart markers between two of them.
#pragma once

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

void JpegBeginEntropySegment(JpegState& state);
void JpegEndEntropySegment(JpegState& state);

void JpegWriteRestart(JpegState& state);

// Called before MCUs are coded, never after them, so that no marker follows the last one.
inline void JpegRestartIfDue(JpegState& state, int mcus = 1)
{
    if (state.restartInterval == 0)
        return;
    if (state.encoder.work.restartCountdown == 0)
        JpegWriteRestart(state);
    state.encoder.work.restartCountdown -= mcus;
}

} // namespace vorn::jpeg
