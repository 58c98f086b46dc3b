// Finds the units of a video stream that arrives in pieces, and gathers as much of each as its reader asks for.
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"

#include <vector>

namespace vorn {

class UnitScanner {
public:
    virtual ~UnitScanner() = default;

    void Scan(ByteSpan piece);

    // Ends the last unit, as no start code will.
    void Finish();

    // Frames from the first sequence header on, since none before it can be shown. Two fields make one frame.
    virtual std::uint64_t FrameCount() const = 0;

private:
    // Tells how many bytes of the unit, counting its first byte `code`, ReadUnit is to get; 0 passes over it.
    virtual std::size_t BeginUnit(std::uint8_t code) = 0;

    // `head` is never empty, but shorter than asked for when the unit is.
    virtual void ReadUnit(ByteSpan head) = 0;

    void Collect(ByteSpan bytes);
    void SwitchUnit(ByteSpan upToCode, std::uint8_t code);

    std::uint32_t m_lastBytes = 0xFFFFFFFF;
    std::size_t m_wanted = 0;
    std::vector<std::uint8_t> m_head;
};

} // namespace vorn
