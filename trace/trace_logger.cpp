#include "trace/trace_logger.h"

#include "trace/trace.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr DWORD kFlushPeriodMs = 500;
constexpr int kRecentWriteMs = 50;
constexpr DWORD kLockTimeoutMs = 1000;
constexpr int kGrowthBytes = 64 * 1024;

} // namespace

int CTraceLogger::Release()
{
    FinalFlush();
    const int remaining = --m_references;
    if (remaining == 0) {
        WriteBuffer(m_lines.get());
        delete this;
    }
    return remaining;
}

void CTraceLogger::Append(std::string_view text)
{
    Collect(text);
    // Outside the lock: this takes the loader lock, whose holder may be tracing.
    StartFlushTimer();
}

void CTraceLogger::Collect(std::string_view text)
{
    constexpr std::string_view kLineEnd = "\r\n";

    const COwnerLock::Guard guard(m_lock);
    if (!m_lines)
        m_lines = std::make_unique<CHeapBuffer>();
    // Room for the whole text comes first, so that a line is kept whole or not at all.
    const int most = int(text.size() * kLineEnd.size());
    if (!m_lines || (m_lines->Capacity() - m_lines->Used() < most && FAILED(m_lines->Grow(most + kGrowthBytes))))
        return;

    while (!text.empty()) {
        const std::size_t length = std::min(text.find_first_of(kLineEnd), text.size());
        m_lines->AppendBytes(text.data(), int(length));
        text.remove_prefix(length);
        if (!text.empty()) {
            m_lines->AppendBytes(kLineEnd.data(), int(kLineEnd.size()));
            text.remove_prefix(text.starts_with(kLineEnd) ? kLineEnd.size() : 1);
        }
    }
}

void CTraceLogger::Flush(bool fromTimer)
{
    CHeapBuffer lines;
    {
        const COwnerLock::Guard guard(m_lock);
        if (!fromTimer || m_sinceWrite.GetElapsedMs() > kRecentWriteMs)
            lines.Swap(m_lines.get());
    }
    WriteBuffer(&lines);
}

void CTraceLogger::WriteBuffer(CHeapBuffer* buffer)
{
    if (!buffer || buffer->Used() == 0)
        return;
    WriteToFile(buffer->Bytes());
    buffer->Empty();
    if (const COwnerLock::Guard guard(m_lock, kLockTimeoutMs); guard)
        m_sinceWrite.Start();
}

void CTraceLogger::WriteLastLines()
{
    if (const COwnerLock::Guard guard(m_lock, kLockTimeoutMs); guard) {
        WriteBuffer(m_lines.get());
        m_lines.reset();
    }
}

void CTraceLogger::FinalFlush()
{
    // The timer goes first: a line that another module appends from then on starts a timer of its own.
    if (OwnsTimer()) {
        DeleteTimerQueueTimer(nullptr, m_timer, INVALID_HANDLE_VALUE);
        m_timerModule.Reset();
        m_timerOwner = nullptr;
    }
    WriteLastLines();
}

bool CTraceLogger::AbandonFlushTimer()
{
    if (!OwnsTimer())
        return false;
    DeleteTimerQueueTimer(nullptr, m_timer, nullptr);
    m_timerModule.Detach();
    m_timerOwner = nullptr;
    WriteLastLines();
    return true;
}

bool CTraceLogger::OwnsTimer() const
{
    return m_timerOwner == &TraceFlags;
}

HRESULT CTraceLogger::StartFlushTimer()
{
    const void* nobody = nullptr;
    if (!m_timerOwner.compare_exchange_strong(nobody, &TraceFlags))
        return S_OK;

    // The timer keeps its callback's module loaded. An unloading module, which holds the loader lock, therefore never
    // has a callback to wait for.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const wchar_t*>(&TraceFlags),
                           m_timerModule.Put()) &&
        CreateTimerQueueTimer(&m_timer, nullptr, TraceFlushTimerProc, this, kFlushPeriodMs, kFlushPeriodMs, 0))
        return S_OK;

    m_timerModule.Reset();
    m_timerOwner = nullptr;
    return E_OUTOFMEMORY;
}

void CALLBACK CTraceLogger::TraceFlushTimerProc(void* context, BOOLEAN)
{
    auto& logger = *static_cast<CTraceLogger*>(context);
    if (logger.m_inCallback.exchange(true))
        return;
    logger.Flush(true);
    logger.m_inCallback = false;
}

} // namespace vorn
