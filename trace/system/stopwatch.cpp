/*
 * Sums the time of a running period and of the periods banked by earlier pauses, and traces the
 * sum when it exceeds a threshold. An empty start time marks the paused state, and every reading
 * goes through Elapsed.
 */
#include "trace/system/stopwatch.h"

#include "trace/trace.h"

#include <algorithm>
#include <cstdio>

namespace vorn {

using std::chrono::milliseconds;

CStopwatch::CStopwatch(const char* name, int thresholdMs) : m_thresholdMs(thresholdMs)
{
    Restart(name);
}

CStopwatch::~CStopwatch()
{
    if (!m_name.empty())
        TraceElapsedIfSlower(m_thresholdMs, m_name.c_str());
}

void CStopwatch::Start()
{
    m_start = Clock::now();
}

void CStopwatch::Restart(const char* name)
{
    m_name = name ? name : "";
    Start();
}

void CStopwatch::Pause()
{
    // Elapsed already includes the bank, so this assigns instead of adding, and must come before
    // the reset. A second Pause changes nothing.
    m_banked = Elapsed();
    m_start.reset();
}

void CStopwatch::AddMilliseconds(int ms)
{
    // A running period is lengthened by moving its start back.
    if (m_start)
        *m_start -= milliseconds(ms);
    else
        m_banked += milliseconds(ms);
}

CStopwatch::Clock::duration CStopwatch::Elapsed() const
{
    return m_start ? m_banked + (Clock::now() - *m_start) : m_banked;
}

std::int64_t CStopwatch::GetElapsedMs() const
{
    // The cap keeps the casts to int in FormatMs in range.
    return std::min<std::int64_t>(duration_cast<milliseconds>(Elapsed()).count(), INT32_MAX);
}

const char* CStopwatch::FormatMs(std::int64_t ms)
{
    if (ms < 1000)
        std::snprintf(m_text, sizeof m_text, "%03dms", int(ms));
    else
        std::snprintf(m_text, sizeof m_text, "%d.%03ds", int(ms / 1000), int(ms % 1000));
    return m_text;
}

void CStopwatch::TraceIfSlower(int thresholdMs, const char* format, ...) const
{
    // The default threshold of -1 lets even 0 ms through.
    if (GetElapsedMs() <= thresholdMs)
        return;
    va_list arguments;
    va_start(arguments, format);
    TraceFormatV(format, arguments);
    va_end(arguments);
}

void CStopwatch::TraceElapsedIfSlower(int thresholdMs, const char* format)
{
    TraceIfSlower(thresholdMs, format, FormatElapsed());
}

} // namespace vorn
