// Collects the trace lines of all modules of a process, and writes them to the trace file twice a second.
#pragma once

#include "trace/buffers/heap_buffer.h"
#include "trace/system/owner_lock.h"
#include "trace/system/stopwatch.h"
#include "trace/trace_file.h"

#include <string_view>

namespace vorn {

// Every module works on the one logger with its own copy of this code, and any of them may be unloaded first. So the
// logger has no virtual functions, and whatever points into a module (the line buffer's functions, the timer's
// callback) is gone after that module's Release. A change of the members needs a new kTraceLayout.
class CTraceLogger : public OnProcessHeap {
public:
    explicit CTraceLogger(const wchar_t* path) : m_file(path) {}

    // Each module holds one reference. Release waits for the timer's callback if the timer is this module's.
    int AddRef() { return ++m_references; }
    int Release();

    // Lone carriage returns and line feeds become pairs.
    void Append(std::string_view text);

    // A flush from the timer does nothing right after another write.
    void Flush(bool fromTimer);
    void FinalFlush();

    HRESULT StartFlushTimer();

    // For the end of the process, when nothing may wait: cancels the timer if it is this module's, writes what is
    // left and answers true. The caller then keeps its reference, as a callback may still be running.
    bool AbandonFlushTimer();

    void WriteBuffer(CHeapBuffer* buffer);
    void WriteToFile(std::span<const std::uint8_t> bytes) { m_file.Append(bytes); }

private:
    ~CTraceLogger() = default;

    static void CALLBACK TraceFlushTimerProc(void* context, BOOLEAN fired);
    bool OwnsTimer() const;
    void Collect(std::string_view text);
    void WriteLastLines();

    COwnerLock m_lock; // guards the next two
    std::unique_ptr<CHeapBuffer> m_lines;
    CStopwatch m_sinceWrite;

    TraceFile m_file;
    std::atomic<int> m_references = 0;

    std::atomic<const void*> m_timerOwner = nullptr; // the module's TraceFlags; only that module uses the next two
    HANDLE m_timer = nullptr;
    UniqueModule m_timerModule;
    std::atomic<bool> m_inCallback = false;
};

} // namespace vorn
