/*
 * Writes the text, without columns, to standard error if TRACEF_DEBUGGER is set.
 */
#include "trace/trace_line.h"

#include <cstdio>

namespace vorn {

void TraceEmitLine(const char* text, std::uint32_t flags)
{
    if (flags & TRACEF_DEBUGGER)
        std::fputs(text, stderr);
}

} // namespace vorn
