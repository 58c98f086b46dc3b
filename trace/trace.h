// The portable trace calls, and the flag word that decides whether they write anything, where, and with which columns.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

// Has the compiler check each call of a printf-style function against its format: the format is parameter `format`,
// and the values to check begin at `first`, or 0 for a va_list. A member function's object counts as parameter 1.
// MinGW's C++ library formats as the C standard says, so GCC checks its calls by those rules and not Microsoft's.
#if defined(__MINGW32__) && !defined(__clang__)
#define VORN_PRINTF(format, first) __attribute__((__format__(gnu_printf, format, first)))
#else
#define VORN_PRINTF(format, first) __attribute__((__format__(__printf__, format, first)))
#endif

namespace vorn {

inline constexpr std::uint32_t TRACEF_FILE = 0x01;     // lines go to the process's trace file
inline constexpr std::uint32_t TRACEF_CLOCK = 0x02;    // a column for the time of day
inline constexpr std::uint32_t TRACEF_THREAD = 0x04;   // a column for the thread
inline constexpr std::uint32_t TRACEF_ON = 0x08;       // without it, only TraceForced writes
inline constexpr std::uint32_t TRACEF_GROUPING = 0x10; // FormatLongLong groups digits
inline constexpr std::uint32_t TRACEF_HANDLES = 0x20;  // a column for the process's handle count
inline constexpr std::uint32_t TRACEF_DEBUGGER = 0x40; // lines go to the debugger

// Each module has its own.
extern std::atomic<std::uint32_t> TraceFlags;

inline bool IsTracing()
{
    return TraceFlags.load(std::memory_order_relaxed) & TRACEF_ON;
}

// Formats like printf and emits the text, cut at 2047 characters, when TRACEF_ON is set. A text that begins with "\n"
// starts a new line and gets the columns; any other continues the current line.
void TraceFormat(const char* format, ...) VORN_PRINTF(1, 2);
void TraceFormatV(const char* format, va_list arguments) VORN_PRINTF(1, 0);

// Emits the text to the debugger, with clock and thread, whatever the flag word holds.
void TraceForced(const char* format, ...) VORN_PRINTF(1, 2);

// The text, or the formatted arguments, behind the place in the source that they come from.
void TraceErrorText(const char* text, int line, const char* file);
void TraceFileLine(int line, const char* file, const char* format, ...) VORN_PRINTF(3, 4);

// A time in units of 100 ns, as a column of milliseconds.
void TraceReferenceTime(std::int64_t time);

#ifdef _WIN32

// The name of an HRESULT; empty while tracing is off, so that an argument of a trace call costs no lookup.
const char* GetHResultTextIfTracing(long hr);

// Sends the text to the debugger as it is, whatever the flag word holds.
void TraceToDebugger(const char* text);

#endif

} // namespace vorn
