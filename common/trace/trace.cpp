/*
 * Writes printf-style text to stderr while TRACEF_ON is set in TraceFlags; the word starts with
 * TRACEF_GROUPING alone, so tracing begins switched off.
 */
#include "common/trace/trace.h"

#include <cstdarg>
#include <cstdio>

namespace vorn {

std::atomic<std::uint32_t> TraceFlags = TRACEF_GROUPING;

void TraceFormat(const char* format, ...)
{
    if (!(TraceFlags & TRACEF_ON) || !format)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

} // namespace vorn
