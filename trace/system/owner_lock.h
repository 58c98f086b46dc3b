// A recursive lock that knows its owner. It has no virtual functions, so modules can share one.
#pragma once

#include "trace/system/retry.h"

#include <atomic>
#include <windows.h>

namespace vorn {

class COwnerLock {
public:
    // Holds the lock for a scope.
    class Guard {
    public:
        explicit Guard(COwnerLock& lock) : m_lock(&lock) { lock.Lock(); }

        // Gives up after the time given; the guard is then false.
        Guard(COwnerLock& lock, DWORD timeoutMs)
            : m_lock(RetryFor(timeoutMs, [&] { return lock.TryLock(); }) ? &lock : nullptr)
        {}

        ~Guard()
        {
            if (m_lock)
                m_lock->Unlock();
        }

        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        explicit operator bool() const { return m_lock != nullptr; }

    private:
        COwnerLock* m_lock;
    };

    COwnerLock() { InitializeCriticalSection(&m_section); }
    ~COwnerLock() { DeleteCriticalSection(&m_section); }
    COwnerLock(const COwnerLock&) = delete;
    COwnerLock& operator=(const COwnerLock&) = delete;

    void Lock()
    {
        EnterCriticalSection(&m_section);
        NoteEntry();
    }

    // Fails at once while another thread is known to hold the lock.
    bool TryLock()
    {
        const DWORD owner = m_owner;
        return (owner == kNobody || owner == GetCurrentThreadId()) && TryEnter();
    }

    // The plain attempt, which asks the section alone. It keeps the count, so that Unlock ends it as any other.
    bool TryEnter()
    {
        if (!TryEnterCriticalSection(&m_section))
            return false;
        NoteEntry();
        return true;
    }

    void Unlock()
    {
        if (--m_count == 0)
            m_owner = kNobody;
        LeaveCriticalSection(&m_section);
    }

private:
    static constexpr DWORD kNobody = 0;

    void NoteEntry()
    {
        if (m_count++ == 0)
            m_owner = GetCurrentThreadId();
    }

    CRITICAL_SECTION m_section;
    std::atomic<DWORD> m_owner = kNobody;
    unsigned m_count = 0;
};

} // namespace vorn
