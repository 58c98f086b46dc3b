/*
 * Resets the bit writer, restart countdown and DC predictors where entropy-coded data starts, and
 * flushes pending runs and bits where it ends.
 */
#include "codecs/jpeg/encoder/entropy_segment.h"

#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/encoder/progressive_encoder.h"

namespace vorn::jpeg {

void JpegBeginEntropySegment(JpegState& state)
{
    JpegBitWriterStart(state.encoder.work.bits);
    state.encoder.work.restartCountdown = state.restartInterval;
    state.encoder.work.nextRestart = 0;
    JpegResetPredictors(state);
}

void JpegEndEntropySegment(JpegState& state)
{
    // The end-of-band run goes first, as it may still add bits to those flushed next.
    JpegFlushEobRun(state, state.scan.scanComp[0]);
    JpegFlushBits(state.encoder.work.bits, state.output);
}

void JpegWriteRestart(JpegState& state)
{
    EncoderWork& work = state.encoder.work;
    JpegEndEntropySegment(state);
    // A counting pass writes no marker but resets the same state, so its symbols match those coded
    // later.
    if (!work.countSymbols)
        JpegPutMarker(state.output, kRst0 + work.nextRestart);
    work.nextRestart = (work.nextRestart + 1) % kRestartNumbers;
    work.restartCountdown = state.restartInterval;
    JpegResetPredictors(state);
}

} // namespace vorn::jpeg
