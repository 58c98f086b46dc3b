/*
 * Turns the numeric codes of DirectShow events, filter states, DVD domains, DLL entry reasons,
 * window messages and socket events into text. Single codes go through NameOr, which searches a
 * table and otherwise formats the number itself, while event parameters and socket masks are
 * composed here. A result is a string constant or lies in a static ring, so callers free nothing.
 */
#include "common/trace/event_names.h"

#include "common/trace/formatters.h"
#include "trace/code_names.h"
#include "trace/text_ring.h"

#include <cinttypes>
#include <dvdevcod.h>
#include <evcode.h>
#include <string>

namespace vorn {

namespace {

constexpr CodeName kFilterStates[] = {{0, "Stopped"}, {1, "Paused"}, {2, "Running"}};

constexpr CodeName kDvdDomains[] = {
    {1, "DVD_DOMAIN_FirstPlay"},
    {2, "DVD_DOMAIN_VideoManagerMenu"},
    {3, "DVD_DOMAIN_VideoTitleSetMenu"},
    {4, "DVD_DOMAIN_Title"},
    {5, "DVD_DOMAIN_Stop"},
};

constexpr CodeName kDllReasons[] = {
    {DLL_PROCESS_DETACH, "DLL_PROCESS_DETACH"},
    {DLL_PROCESS_ATTACH, "DLL_PROCESS_ATTACH"},
    {DLL_THREAD_ATTACH, "DLL_THREAD_ATTACH"},
    {DLL_THREAD_DETACH, "DLL_THREAD_DETACH"},
};

// The values are single bits, but the lookup matches them whole, so a combination such as 3 gives
// "Unknown device (3)".
constexpr CodeName kRenderDevices[] = {
    {1, "VMR_RENDER_DEVICE_OVERLAY"},
    {2, "VMR_RENDER_DEVICE_VIDMEM"},
    {4, "VMR_RENDER_DEVICE_SYSMEM"},
};

// In the order in which they are shown.
constexpr CodeName kSocketEventBits[] = {
    {FD_READ, "FD_READ"},   {FD_WRITE, "FD_WRITE"}, {FD_CONNECT, "FD_CONNECT"},
    {FD_CLOSE, "FD_CLOSE"}, {FD_OOB, "FD_OOB"},     {FD_ACCEPT, "FD_ACCEPT"},
};

TextRing<4, 100> eventTexts;

// The number is the only argument for unknownFormat, which may therefore hold at most one 32-bit
// integer conversion.
const char* NameOr(CodeTable table, std::uint32_t code, const char* unknownFormat)
{
    static TextRing<8, 50> texts;
    const CodeName* row = FindCodeName(code, table);
    return row ? row->text : texts.Format(unknownFormat, code);
}

// The time code has a byte of two decimal digits each for hours, minutes, seconds and frames, from its low end.
const char* DvdTimeText(std::uint32_t timeCode, int framesPerSecond)
{
    const auto bits = [&](int shift, std::uint32_t mask) { return int(timeCode >> shift & mask); };
    // The mask for the tens lets the frame byte shed its top two bits. 0x12453001 reads as 1 hour,
    // 30 minutes, 45 seconds and 12 frames.
    const auto number = [&](int shift, std::uint32_t tensMask) {
        return bits(shift + 4, tensMask) * 10 + bits(shift, 0xF);
    };
    const int hours = number(0, 0xF);
    const int minutes = number(8, 0xF);
    const int seconds = number(16, 0xF);
    // MulDiv rounds to the nearest, so at 30 frames per second frame 12 gives 400 ms and frame 29
    // gives 967.
    const int ms = MulDiv(number(24, 0x3), 1000, framesPerSecond);
    // The brackets repeat the time as a total, 5445.400s for 01:30:45.400, and are empty while
    // tracing is off.
    return eventTexts.Format("(EC_DVD_CURRENT_TIME, %02d:%02d:%02d.%03d[%s])", hours, minutes, seconds, ms,
                             FormatMilliseconds(((hours * 60 + minutes) * 60 + seconds) * 1000 + ms));
}

} // namespace

const char* GetEventCodeName(long code)
{
    return NameOr(kEventNames, code, "0x%08X");
}

const char* GetEventText(long code, LONG_PTR first, LONG_PTR second)
{
    switch (code) {
    case EC_DVD_DOMAIN_CHANGE:
        return eventTexts.Format("(EC_DVD_DOMAIN_CHANGE, %s)", GetDvdDomainName(int(first)));
    case EC_VIDEO_SIZE_CHANGED:
        // The low word is the width and the high word the height: 0x01E00280 gives 640 x 480.
        return eventTexts.Format("(EC_VIDEO_SIZE_CHANGED, %d x %d)", LOWORD(first), HIWORD(first));
    case EC_VMR_RENDERDEVICE_SET:
        return eventTexts.Format("(EC_VMR_RENDERDEVICE_SET, %s)", NameOr(kRenderDevices, first, "Unknown device (%d)"));
    case EC_DVD_CURRENT_TIME:
        return DvdTimeText(first, second ? 30 : 25);
    default:
        return eventTexts.Format("(%s, 0x%08" PRIXPTR "[%" PRIdPTR "], 0x%08" PRIXPTR "[%" PRIdPTR "])",
                                 GetEventCodeName(code), first, first, second, second);
    }
}

const char* GetFilterStateName(int state)
{
    return NameOr(kFilterStates, state, "Unknown (%d)");
}

const char* GetDvdDomainName(int domain)
{
    return NameOr(kDvdDomains, domain, "Unknown domain (%d)");
}

const char* GetDllReasonName(DWORD reason)
{
    return NameOr(kDllReasons, reason, "Unknown");
}

const char* GetWindowMessageName(UINT message)
{
    constexpr UINT kFirstRegistered = 0xC000;
    constexpr UINT kLastRegistered = 0xFFFF;
    static TextRing<1, 290> texts;

    // Registered messages and clipboard formats share one table of names.
    char name[MAX_PATH];
    // Registered names exist in this range alone. A number in it that has no name falls through to
    // the table and, without a row there, to hexadecimal.
    if (message >= kFirstRegistered && message <= kLastRegistered &&
        GetClipboardFormatNameA(message, name, MAX_PATH) > 0)
        return texts.Format("Reg(0x%08X)=%s", message, name);
    return NameOr(kWindowMessageNames, message, "0x%08X");
}

const char* GetSocketEventText(long mask)
{
    static TextRing<4, 100> texts;
    std::string names;
    const char* separator = "";
    for (const CodeName& bit : kSocketEventBits) {
        if (mask & bit.code) {
            names.append(separator).append(bit.text);
            separator = " | ";
            // Bits are cleared as they are named, so what remains after the loop is unknown and is
            // added as a number: 0x41 gives "FD_READ | 0x00000040". A mask of 0 gives the number
            // alone.
            mask &= ~bit.code;
        }
    }
    if (mask == 0 && !names.empty())
        return texts.Format("%s", names.c_str());
    return texts.Format("%s%s0x%08lX", names.c_str(), separator, mask);
}

} // namespace vorn
