// The scan's units, MCUs or lossless samples, decoded in their restart intervals (T.81, B.2.4.4 and E.2.4): what
// every band decoder shares. Damage within an interval stops the call so that the next resumes at a restart marker.
#pragma once

#include "codecs/jpeg/core/state.h"

#include <utility>

namespace vorn::jpeg {

// The restart intervals of a scan (T.81, B.2.4.4). Damage within an interval loses the rest of it; the number of the
// marker that is found next tells how many further intervals were lost. What it knows lasts from one call to the next.
class Restarts {
public:
    Restarts(JpegState& state, int units);

    // Before unit `unit` of the scan: false when the restart marker due there is missing or has another number, so
    // that the data cannot be followed without looking for the marker where it resumes.
    bool DecodeFetchMcu(int unit);

    // Where the scan stopped at unit `unit` for `step`: the units from it on that are lost, up to the restart marker
    // where decoding resumes (all that are left when none follows).
    int ResyncToMarker(int unit, LostStep step);

private:
    JpegBitReader& Bits();
    bool MarkerMayBeMissing() const;
    bool RestartAhead();
    void Restart(int marker, int number);
    std::int64_t LostFrom(int boundary);
    void EndScan(int marker);
    bool Misnumbered(int boundary, int number);

    JpegState& m_state;
    int m_units;
    RestartProgress& m_progress;
};

// Runs the decode of at most one block on a register copy of the bits. False when it ran past the data.
template <class Decode>
bool JpegDecodeBits(JpegState& state, Decode&& decode)
{
    JpegBitReader& bits = state.decoder.work.bits;
    JpegBitReaderEnsure(bits, state.input);
    BitUnpacker unpacker = bits.unpacker;
    decode(unpacker);
    bits.unpacker = unpacker;
    return bits.BitsLeft() >= 0;
}

// After the scan's last unit: the bytes up to the next marker are the scan's own, also those that damage, decoded
// into fewer bits, left unread.
void JpegEndScanData(JpegState& state);

// Stops the scan at `resumeMcu`: JpegDecodeRows answers kLostSync and leaves the phase as it is, and the next call
// resumes at the restart marker that follows.
[[noreturn]] void JpegStopForResync(ScanCursor& cursor, LostStep step);

// Decodes the scan's units from where the last call stopped up to `end` with `decode`, which is false when a unit ran
// past the data, and hands each unit whose data cannot be had to `lose`. The scan has `units` in all. With restart
// intervals, damage stops the call (JpegStopForResync); without, it loses the rest of the scan.
template <class Decode, class Lose>
void JpegDecodeUnits(JpegState& state, int units, int end, Decode&& decode, Lose&& lose)
{
    DecoderWork& work = state.decoder.work;
    ScanCursor& cursor = work.cursor;
    const int first = cursor.resumeMcu;
    Restarts restarts(state, units);
    if (cursor.lostStep != LostStep::None)
        cursor.skippedMcus = restarts.ResyncToMarker(cursor.resumeMcu, std::exchange(cursor.lostStep, LostStep::None));
    while (cursor.resumeMcu < end) {
        const int unit = cursor.resumeMcu;
        if (cursor.skippedMcus == 0) {
            if (!restarts.DecodeFetchMcu(unit))
                JpegStopForResync(cursor, LostStep::MarkerDue);
            bool decoded = false;
            try {
                decoded = decode(unit);
            } catch (const Failure& failure) {
                // A code that no table has is damage where restarts can resume, or an early end where the caller
                // accepts one.
                if (failure.code != kBadCode || (work.activeRestartInterval == 0 && !state.Has(kAcceptEarlyEnd)))
                    throw;
            }
            if (decoded) {
                ++cursor.resumeMcu;
                continue;
            }
            if (work.activeRestartInterval != 0)
                JpegStopForResync(cursor, LostStep::Damaged);
            work.truncated = true;
            JpegBitReaderStop(work.bits, state.input);
            cursor.skippedMcus = units - unit;
        }
        lose(unit);
        ++cursor.resumeMcu;
        --cursor.skippedMcus;
    }
    if (first < units && cursor.resumeMcu == units)
        JpegEndScanData(state);
}

struct McuGrid {
    explicit McuGrid(const JpegState& state)
        : columns(DivideUp(state.width, state.mcuWidth)), rows(DivideUp(state.height, state.mcuHeight))
    {}

    int Units() const { return columns * rows; }

    // The first unit past a limit rectangle. Limits are whole MCUs of one MCU row, or whole MCU rows.
    int EndOf(const JpegState& state, const Rect& limit) const
    {
        return (DivideUp(limit.bottom, state.mcuHeight) - 1) * columns + DivideUp(limit.right, state.mcuWidth);
    }

    int columns;
    int rows;
};

} // namespace vorn::jpeg
