// Measures elapsed milliseconds, and can trace how long a scope took.
#pragma once

#include "trace/trace.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

// Runs from its construction. It has no lock; reading it from several threads is safe.
class CStopwatch {
public:
    // A name is a trace format with one "%s" for the duration. It is traced at destruction when more than
    // thresholdMs have elapsed.
    explicit CStopwatch(const char* name = nullptr, int thresholdMs = -1);
    ~CStopwatch();
    CStopwatch(const CStopwatch&) = delete;
    CStopwatch& operator=(const CStopwatch&) = delete;

    // Begins a new period. What Pause has banked stays; a period still running is dropped.
    void Start();
    void Restart(const char* name);
    void Pause();
    void AddMilliseconds(int ms);

    // At most INT32_MAX.
    std::int64_t GetElapsedMs() const;

    // "045ms" or "1.234s", valid until this stopwatch formats again.
    const char* FormatElapsed() { return FormatMs(GetElapsedMs()); }
    const char* FormatMs(std::int64_t ms);

    void TraceIfSlower(int thresholdMs, const char* format, ...) const VORN_PRINTF(3, 4);
    void TraceElapsedIfSlower(int thresholdMs, const char* format);

private:
    using Clock = std::chrono::steady_clock; // the performance counter

    Clock::duration Elapsed() const;

    std::string m_name;
    int m_thresholdMs;
    std::optional<Clock::time_point> m_start; // none while paused
    Clock::duration m_banked{};
    char m_text[50]{};
};

} // namespace vorn
