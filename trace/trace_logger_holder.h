// How a module finds the process's one trace logger: through a small named mapping that holds its address.
#pragma once

#include "trace/trace_logger.h"

namespace vorn {

// Only modules that agree on the path and on this number share a logger.
inline constexpr int kTraceLayout = 322;

// Read when the module takes the logger.
extern wchar_t TracePath[MAX_PATH];

// Holds one module's reference to the logger.
class CTraceLoggerHolder {
public:
    ~CTraceLoggerHolder();

    // Finds or makes the logger. Null when that fails, and after destruction has begun.
    CTraceLogger* GetLogger(const wchar_t* path, int layout);

    // No other thread of the module may be tracing to the file.
    void Release();

private:
    // All of these are valid before static construction and after static destruction, when others may trace.
    SRWLOCK m_guard = SRWLOCK_INIT;
    UniqueHandle m_mapping;
    std::atomic<CTraceLogger*> m_logger = nullptr;
    std::atomic<bool> m_closing = false;
};

// The logger for TracePath, from this module's holder.
CTraceLogger* ModuleTraceLogger();

// Gives up this module's reference. DllCanUnloadNow calls it before it answers S_OK: a module that runs the flush
// timer stays loaded until then.
void TraceModuleUnload();

} // namespace vorn
