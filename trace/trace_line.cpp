/*
 * Turns a trace text into a finished line and hands it to the debugger, the trace file or both, as
 * the flag word asks. TraceEmitLine has FormatTraceLinePrefix build the line in a stack buffer;
 * the file's share goes through TraceWriteText to the module's logger, which copies it for a later
 * write. All threads share the clock's base and the time of the last clock column.
 */
#include "trace/trace_line.h"

#include "trace/system/seams.h"
#include "trace/system/stopwatch.h"
#include "trace/trace_logger_holder.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Appends to a fixed buffer, and drops what does not fit.
class LineWriter {
public:
    // The size must be at least 1: m_room counts the terminator too, and so never falls below 1.
    LineWriter(char* output, std::size_t size) : m_end(output), m_room(size) {}

    void Add(const char* format, ...) VORN_PRINTF(2, 3)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(m_end, m_room, format, arguments);
        va_end(arguments);
        // vsnprintf returns the length of the uncut text, which could carry m_end past the buffer,
        // so what was kept is measured instead.
        const std::size_t length = std::strlen(m_end);
        m_end += length;
        m_room -= length;
    }

private:
    char* m_end;
    std::size_t m_room;
};

std::int64_t LocalTimeOfDayMs()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wHour * kHour + now.wMinute * kMinute + now.wSecond * kSecond + now.wMilliseconds;
}

void AddClock(LineWriter& line)
{
    constexpr std::int64_t kNever = -1;
    constexpr std::int64_t kPauseMs = 100;
    static std::atomic<std::int64_t> lastTime = kNever;

    std::int64_t time = GetTraceTimeOfDayMs();
    const std::int64_t previous = lastTime.exchange(time);
    // A pause of over 100 ms leaves a blank line. At the midnight wrap the difference is negative,
    // so none appears.
    if (previous != kNever && time - previous > kPauseMs)
        line.Add("\n");
    // First read at 23:00 and 26 hours on, the time is 25 hours after its one wrap, and prints as
    // "+1d 01:00:00.000: ".
    if (time > kDay) {
        line.Add("+%dd ", int(time / kDay));
        time %= kDay;
    }
    line.Add("%02d:%02d:%02d.%03d: ", int(time / kHour), int(time % kHour / kMinute), int(time % kMinute / kSecond),
             int(time % kSecond));
}

} // namespace

std::int64_t GetTraceTimeOfDayMs()
{
    static const std::int64_t base = LocalTimeOfDayMs();
    static const CStopwatch sinceBase;
    const std::int64_t time = base + sinceBase.GetElapsedMs();
    return time >= kDay ? time - kDay : time;
}

const char* FormatTraceLinePrefix(char* output, std::size_t size, const char* text, std::uint32_t flags)
{
    // Text that continues a line gets no columns.
    if (*text != '\n' || size == 0)
        return text;

    LineWriter line(output, size);
    for (; *text == '\n'; ++text)
        line.Add("\r\n");
    if (flags & TRACEF_CLOCK)
        AddClock(line);
    if (flags & TRACEF_HANDLES)
        line.Add("%4d ", seam::processHandleCount());
    if (flags & TRACEF_THREAD)
        line.Add("%08x: ", unsigned(GetCurrentThreadId()));
    line.Add("%s", text);
    return output;
}

void TraceEmitLine(const char* text, std::uint32_t flags)
{
    char buffer[kTraceLineSize];
    const char* line = FormatTraceLinePrefix(buffer, sizeof buffer, text, flags);
    if (flags & TRACEF_DEBUGGER)
        DebuggerOutput(line);
    if (flags & TRACEF_FILE)
        TraceWriteText(line);
    else if (flags & TRACEF_DEBUGGER)
        Sleep(0); // lets the program that shows the output keep up
}

void TraceToDebugger(const char* text)
{
    DebuggerOutput(text);
}

void TraceWriteText(const char* text)
{
    // Without a logger the text is dropped.
    if (CTraceLogger* logger = ModuleTraceLogger())
        logger->Append(text);
}

void TraceFormatAndFlush(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TraceFormatV(format, arguments);
    va_end(arguments);
    // False makes the logger write even right after another write.
    if (CTraceLogger* logger = ModuleTraceLogger())
        logger->Flush(false);
}

} // namespace vorn
