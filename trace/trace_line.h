// Puts the columns in front of a trace text, and sends the line to the debugger and the trace file.
#pragma once

#include "trace/trace.h"

#include <cstddef>

namespace vorn {

inline constexpr std::size_t kTraceLineSize = 2048;

// Does not test TRACEF_ON. Without Windows, the standard error stream stands for the debugger.
void TraceEmitLine(const char* text, std::uint32_t flags = TraceFlags);

#ifdef _WIN32

// The line to send: the text itself when it begins with no newline, else the output, which it is cut to fit.
const char* FormatTraceLinePrefix(char* output, std::size_t size, const char* text, std::uint32_t flags = TraceFlags);

// The local time as it was first read, advanced by a stopwatch. It wraps at the first midnight only.
std::int64_t GetTraceTimeOfDayMs();

// Hands the text to the trace file as it is, whatever the flag word holds.
void TraceWriteText(const char* text);

// TraceFormat, and then the trace file is brought up to date.
void TraceFormatAndFlush(const char* format, ...) VORN_PRINTF(1, 2);

#endif

} // namespace vorn
