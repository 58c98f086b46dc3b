/*
 * Makes NAL units and turns their bytes into the payload that the bit reader takes. FillNALU
 * copies a unit and splits its header byte, NALUtoRBSP then removes the emulation prevention bytes
 * in place, and RBSPtoSODB measures what is left without its trailing zeros.
 */
#include "codecs/h264/stream_info.h"
#include "trace/trace.h"

#include <cstring>
#include <new>

namespace vorn::h264 {

namespace {

constexpr std::uint8_t kEmulationPreventionByte = 3;

// The first 03 of a sequence 00 00 03 that lies within [begin, end), or `end`.
std::uint8_t* FindEmulationPrevention(std::uint8_t* begin, std::uint8_t* end)
{
    for (std::uint8_t* from = begin; end - from > 2;) {
        auto* found = static_cast<std::uint8_t*>(std::memchr(from + 2, kEmulationPreventionByte, end - from - 2));
        if (!found)
            break;
        if (found[-1] == 0 && found[-2] == 0)
            return found;
        // A 03 cannot be one of the two zeros before the next, so the search resumes behind it.
        from = found + 1;
    }
    return end;
}

} // namespace

NALU* AllocNALU(int size)
{
    NaluPtr nalu(size < 0 ? nullptr : new (std::nothrow) NALU);
    if (!nalu)
        return nullptr;
    nalu->max_size = size;
    nalu->buf.reset(new (std::nothrow) std::uint8_t[size]);
    return nalu->buf ? nalu.release() : nullptr;
}

void FreeNALU(NALU* nalu)
{
    delete nalu;
}

bool FillNALU(NALU& nalu, const std::uint8_t* unit, int length)
{
    // A refused unit leaves the NALU as it was; at least one byte is needed for the header.
    if (length < 1 || length > nalu.max_size)
        return false;
    std::memcpy(nalu.buf.get(), unit, length);
    nalu.startcodeprefix_len = 3;
    nalu.len = length;
    nalu.forbidden_bit = unit[0] >> 7;
    nalu.nal_reference_idc = (unit[0] >> 5) & 3;
    nalu.nal_unit_type = unit[0] & 31;
    return true;
}

// Run this once per unit: 00 00 03 03 becomes 00 00 03, from which a second pass would take a
// payload byte.
void NALUtoRBSP(NALU& nalu)
{
    nalu.len = EBSPtoRBSP(nalu.buf.get(), nalu.len, 1);
}

int EBSPtoRBSP(std::uint8_t* buffer, int end, int begin)
{
    if (end <= begin)
        return end;
    std::uint8_t* const last = buffer + end;
    std::uint8_t* dropped = FindEmulationPrevention(buffer + begin, last);
    std::uint8_t* out = dropped;
    while (dropped != last) {
        std::uint8_t* const run = dropped + 1;
        // Zeros are counted anew behind a dropped byte, so 00 00 03 00 00 03 becomes four zeros.
        dropped = FindEmulationPrevention(run, last);
        std::memmove(out, run, dropped - run);
        out += dropped - run;
    }
    return static_cast<int>(out - buffer);
}

int RBSPtoSODB(const std::uint8_t* buffer, int length)
{
    if (length < 1) {
        TraceFormat(" Panic: All zero data sequence in RBSP \n");
        return 0;
    }
    int used = length;
    while (used > 0 && buffer[used - 1] == 0)
        --used;
    if (used == 0)
        TraceFormat("\nRBSPtoSODB: Panic: All zero data sequence in RBSP (%d bytes)", length);
    return used;
}

} // namespace vorn::h264
