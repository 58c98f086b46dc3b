#include "codecs/jpeg/decoder/scan_units.h"

#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/marker_reader.h"

#include <utility>

namespace vorn::jpeg {
namespace {

// T.81, B.1.1.3, B.2 and B.2.5: the markers that may stand where the data of a scan breaks off: a restart marker
// within it, or what may follow a scan: the tables and header of the next, the number of lines after the first, a
// frame or image, or the end of the image.
bool MayBreakOffData(int marker)
{
    return IsRestart(marker) || (marker >= kSof0 && marker <= kSof15) || marker == kSoi || marker == kEoi ||
           marker == kSos || marker == kDqt || marker == kDnl || marker == kDri;
}

// At the code of any other marker met inside the data, which the input has just read: its segment, read strictly, is
// to be followed by a marker, whose code this gives; kNoByte when it has no segment, or another byte follows. The
// input stays where it was.
int JpegReadMarkerSegment(JpegInput& input, int marker)
{
    bool lookahead = false;
    const int high = JpegInputPeek(input);
    const int low = JpegInputPeek(input, 1);
    if (!JpegMarkerHasSegment(marker, lookahead) || !lookahead || high == kNoByte || low == kNoByte ||
        (high << 8 | low) < 2)
        return kNoByte;
    const std::uint64_t code = input.position;
    JpegInputSeek(input, high << 8 | low);
    const int next = JpegReadMarkerCode(input);
    input.position = code;
    return next;
}

// Whether the marker whose code the input has just read ends the data, or was made by damage within it, where two of
// its bytes became 0xFF and a code: a marker that has no place there, unless its segment leads out of the data to a
// marker other than a restart marker.
bool EndsData(JpegInput& input, int marker)
{
    if (MayBreakOffData(marker))
        return true;
    const int next = JpegReadMarkerSegment(input, marker);
    return next != kNoByte && !IsRestart(next);
}

// A marker that has neither a place where the data breaks off nor a segment.
bool IsStray(int marker)
{
    bool lookahead = false;
    return !MayBreakOffData(marker) && !JpegMarkerHasSegment(marker, lookahead);
}

// Steps over fill bytes, garbage and damage to the next marker where the data breaks off. kNoByte at the end of the
// data.
int SearchMarker(JpegInput& input)
{
    for (int byte = JpegInputByte(input); byte != kNoByte; byte = JpegInputByte(input)) {
        if (byte != kMarkerPrefix)
            continue;
        int code = JpegInputPeek(input);
        while (code == kMarkerPrefix) {
            JpegInputSeek(input, 1);
            code = JpegInputPeek(input);
        }
        if (code == kStuffedZero || code == kNoByte)
            continue;
        JpegInputSeek(input, 1);
        if (EndsData(input, code))
            return code;
    }
    return kNoByte;
}

} // namespace

Restarts::Restarts(JpegState& state, int units)
    : m_state(state), m_units(units), m_progress(state.decoder.work.cursor.restarts)
{}

// Before unit `unit` of the scan: false when the restart marker due there is missing or has another number, so
// that the data cannot be followed without looking for the marker where it resumes.
bool Restarts::DecodeFetchMcu(int unit)
{
    const int interval = m_state.decoder.work.activeRestartInterval;
    if (interval == 0 || unit == 0 || unit % interval != 0 || std::exchange(m_progress.synced, false))
        return true;
    JpegInput& input = m_state.input;
    if (MarkerMayBeMissing() && !JpegOnlyFillBitsLeft(Bits(), input) && !RestartAhead())
        return true; // the data goes on as if no restart were due
    JpegBitReaderStop(Bits(), input);
    const std::uint64_t at = input.position;
    const int marker = JpegReadMarkerCode(input);
    if (marker == kRst0 + m_progress.expectedRestart) {
        Restart(marker, m_progress.expectedRestart);
        return true;
    }
    input.position = at;
    return false;
}

// Where the scan stopped at unit `unit` for `step`: the units from it on that are lost, up to the restart marker
// where decoding resumes (all that are left when none follows).
int Restarts::ResyncToMarker(int unit, LostStep step)
{
    JpegBitReaderStop(Bits(), m_state.input);
    const int interval = m_state.decoder.work.activeRestartInterval;
    const int boundary = step == LostStep::MarkerDue ? unit : unit + interval - unit % interval;
    if (boundary >= m_units) {
        // The damage is in the last interval: nothing of the scan follows it.
        EndScan(SearchMarker(m_state.input));
        return m_units - unit;
    }
    return std::min<std::int64_t>(std::int64_t{boundary} - unit + LostFrom(boundary), m_units - unit);
}

JpegBitReader& Restarts::Bits()
{
    return m_state.decoder.work.bits;
}

// An interval that the container gives, not the stream, may have been written without its markers.
bool Restarts::MarkerMayBeMissing() const
{
    return m_state.Has(kRestartsMayBeMissing);
}

// Whether a marker where decoding could resume lies anywhere ahead. The bits in hand stay as they are. What one
// search found holds until the data reaches it, so that a scan without markers is searched once.
bool Restarts::RestartAhead()
{
    JpegInput& input = m_state.input;
    const std::uint64_t position = input.position;
    if (m_progress.markerAhead < position) {
        const int marker = SearchMarker(input);
        const bool resumes = IsRestart(marker) || marker == kSos || marker == kDri;
        m_progress.markerAhead = resumes ? input.position : RestartProgress::kNoMarkerAhead;
        input.position = position;
    }
    return m_progress.markerAhead != RestartProgress::kNoMarkerAhead;
}

// Decoding resumes with interval `number` after the restart marker `marker` just read. A copy of the marker right
// after it is taken with it: no interval is empty, so the marker was written twice, and no interval was lost.
void Restarts::Restart(int marker, int number)
{
    JpegInput& input = m_state.input;
    const std::uint64_t afterMarker = input.position;
    if (JpegReadMarkerCode(input) != marker)
        input.position = afterMarker;
    m_progress.expectedRestart = (number + 1) % kRestartNumbers;
    JpegBitReaderFill(Bits(), m_state.input);
    JpegResetPredictors(m_state);
}

// The units lost from `boundary` on, where a restart marker was due: the intervals whose markers the next marker's
// number says were lost with them. Decoding resumes after that marker. Without one, the rest of the scan is lost;
// a marker other than a restart begins what follows the scan.
std::int64_t Restarts::LostFrom(int boundary)
{
    const int marker = SearchMarker(m_state.input);
    if (!IsRestart(marker)) {
        EndScan(marker);
        return m_units;
    }
    int number = marker - kRst0;
    if (Misnumbered(boundary, number))
        number = m_progress.expectedRestart;
    const int skipped = (number - m_progress.expectedRestart + kRestartNumbers) % kRestartNumbers;
    Restart(marker, number);
    m_progress.synced = true;
    return std::int64_t{skipped} * m_state.decoder.work.activeRestartInterval;
}

// After a search that found `marker` in place of a restart marker: the data ended, with EOI or without, or the
// marker begins what follows the scan, and is left for it.
void Restarts::EndScan(int marker)
{
    if (marker == kNoByte || marker == kEoi)
        m_state.decoder.work.truncated = true;
    else
        JpegInputSeek(m_state.input, -2);
}

// A marker whose number would skip intervals is taken for the expected one when its own number is what was
// damaged, not the data: the scan has no room for the intervals that it would skip, or the marker after it
// counts on from the expected number rather than from its own.
bool Restarts::Misnumbered(int boundary, int number)
{
    const int expected = m_progress.expectedRestart;
    if (number == expected)
        return false;
    const int interval = m_state.decoder.work.activeRestartInterval;
    const int skipped = (number - expected + kRestartNumbers) % kRestartNumbers;
    if (boundary / interval + skipped >= DivideUp(m_units, interval))
        return true;
    JpegInput& input = m_state.input;
    const std::uint64_t position = input.position;
    const int next = SearchMarker(input);
    input.position = position;
    return next == kRst0 + (expected + 1) % kRestartNumbers;
}

void JpegEndScanData(JpegState& state)
{
    JpegInput& input = state.input;
    JpegBitReaderStop(state.decoder.work.bits, input);
    // A segment right after the data is what follows the scan, also one whose writer got its length wrong.
    const int code = JpegInputPeek(input, 1);
    if (JpegInputPeek(input) == kMarkerPrefix && code != kStuffedZero && !IsStray(code))
        return;
    if (SearchMarker(input) != kNoByte)
        JpegInputSeek(input, -2);
}

void JpegStopForResync(ScanCursor& cursor, LostStep step)
{
    cursor.lostStep = step;
    Fail(kLostSync);
}

} // namespace vorn::jpeg
