#include "trace/trace_logger_holder.h"

#include <algorithm>
#include <cwchar>

namespace vorn {

wchar_t TracePath[MAX_PATH] = L"c:\\VORNTrace.txt";

namespace {

constexpr DWORD kReleaseTimeoutMs = 1000;

constinit CTraceLoggerHolder moduleHolder;

// The contents of the mapping, which Windows fills with zeros when it makes it.
struct SharedSlot {
    CTraceLogger* logger;
    LONG busy;
};

// Maps the slot for a scope, and keeps other modules out of it, unless they do not leave within the time given.
class SlotAccess {
public:
    SlotAccess(HANDLE mapping, DWORD timeoutMs)
        : m_slot(static_cast<SharedSlot*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedSlot)))),
          m_entered(m_slot &&
                    RetryFor(timeoutMs, [&] { return InterlockedCompareExchange(&m_slot.Get()->busy, 1, 0) == 0; }))
    {}

    ~SlotAccess()
    {
        if (m_entered)
            InterlockedExchange(&m_slot.Get()->busy, 0);
    }

    SlotAccess(const SlotAccess&) = delete;
    SlotAccess& operator=(const SlotAccess&) = delete;

    SharedSlot* Get() const { return m_slot.Get(); }

private:
    UniqueView<SharedSlot> m_slot;
    bool m_entered;
};

class ExclusiveGuard {
public:
    explicit ExclusiveGuard(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~ExclusiveGuard() { ReleaseSRWLockExclusive(&m_lock); }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

private:
    SRWLOCK& m_lock;
};

UniqueHandle OpenMapping(const wchar_t* path, int layout)
{
    wchar_t name[2 * MAX_PATH]{};
    std::swprintf(name, std::size(name), L"%08X.%d.%ls", unsigned(GetCurrentProcessId()), layout, path);
    std::ranges::replace(name, L'\\', L'/'); // a backslash would name a namespace
    return UniqueHandle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedSlot), name));
}

CTraceLogger* ShareLogger(HANDLE mapping, const wchar_t* path)
{
    const SlotAccess access(mapping, INFINITE);
    SharedSlot* slot = access.Get();
    if (!slot)
        return nullptr;
    if (!slot->logger)
        slot->logger = new CTraceLogger(path);
    if (slot->logger)
        slot->logger->AddRef();
    return slot->logger;
}

} // namespace

CTraceLoggerHolder::~CTraceLoggerHolder()
{
    m_closing = true;
    // A module that still runs the timer is kept loaded by it, so this is the end of the process.
    CTraceLogger* logger = m_logger;
    if (logger && logger->AbandonFlushTimer())
        m_logger = nullptr;
    Release();
}

CTraceLogger* CTraceLoggerHolder::GetLogger(const wchar_t* path, int layout)
{
    if (CTraceLogger* logger = m_logger; logger || m_closing)
        return logger;

    const ExclusiveGuard guard(m_guard);
    if (!m_logger) {
        m_mapping = OpenMapping(path, layout);
        m_logger = ShareLogger(m_mapping.Get(), path);
        if (!m_logger)
            m_mapping.Reset();
    }
    return m_logger;
}

void CTraceLoggerHolder::Release()
{
    CTraceLogger* logger = m_logger.exchange(nullptr);
    if (!logger)
        return;
    const UniqueHandle mapping = std::move(m_mapping);
    const SlotAccess access(mapping.Get(), kReleaseTimeoutMs);
    SharedSlot* slot = access.Get();
    if (logger->Release() == 0 && slot && slot->logger == logger)
        slot->logger = nullptr;
}

CTraceLogger* ModuleTraceLogger()
{
    return moduleHolder.GetLogger(TracePath, kTraceLayout);
}

void TraceModuleUnload()
{
    moduleHolder.Release();
}

} // namespace vorn
