/*
 * Formats trace text into a stack buffer and hands it to TraceEmitLine together with the flags
 * that apply to that line. The ordinary calls pass through TraceFormatV, which drops them while
 * TRACEF_ON is clear; TraceForced goes to Emit directly and so skips that test.
 */
#include "trace/trace.h"

#include "trace/trace_line.h"

#include <cstdio>

namespace vorn {

// TRACEF_ON is clear at the start, so ordinary tracing is silent until it is set.
std::atomic<std::uint32_t> TraceFlags = TRACEF_GROUPING;

namespace {

void Emit(std::uint32_t flags, const char* format, va_list arguments)
{
    if (!format)
        return;
    char text[kTraceLineSize] = "";
    std::vsnprintf(text, sizeof text, format, arguments);
    TraceEmitLine(text, flags);
}

} // namespace

void TraceFormatV(const char* format, va_list arguments)
{
    if (IsTracing())
        Emit(TraceFlags, format, arguments);
}

void TraceFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TraceFormatV(format, arguments);
    va_end(arguments);
}

void TraceForced(const char* format, ...)
{
    // The forced bits travel with the line: the flag word, which other threads read, never holds them.
    va_list arguments;
    va_start(arguments, format);
    Emit(TraceFlags | TRACEF_CLOCK | TRACEF_THREAD | TRACEF_ON | TRACEF_DEBUGGER, format, arguments);
    va_end(arguments);
}

void TraceErrorText(const char* text, int line, const char* file)
{
    TraceFormat("\n %s(%d): Error: %s \n", file, line, text);
}

void TraceFileLine(int line, const char* file, const char* format, ...)
{
    if (!IsTracing() || !format)
        return;
    char text[kTraceLineSize] = "";
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The finished text goes in as an argument, so a percent sign in it is not read as a format
    // again.
    TraceFormat("\n %s(%d): %s", file, line, text);
}

void TraceReferenceTime(std::int64_t time)
{
    constexpr std::int64_t kUnitsPerMs = 10'000;
    // Division drops the fraction: 15,009,999 units give 1500.
    TraceFormat(" %-8lld", static_cast<long long>(time / kUnitsPerMs));
}

} // namespace vorn
