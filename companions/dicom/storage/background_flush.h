// Puts a file's written bytes on the disk while its writer goes on, so that a recording is on the disk soon after it is
// taken, and its final flush has little left to do.
#pragma once

#include "companions/dicom/platform/file.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorn::dicom {

class BackgroundFlush {
public:
    explicit BackgroundFlush(File& file) : m_file(file), m_thread([this] { Run(); }) {}

    ~BackgroundFlush()
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Returns at once; requests that come while a flush runs are served by one more.
    void Request()
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_requested || m_stopping; });
            if (m_stopping)
                return;
            m_requested = false;
            lock.unlock();
            // A failure here is met again by the flush of the save, which reports it.
            try {
                m_file.Flush();
            } catch (...) {
            }
            lock.lock();
        }
    }

    File& m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    std::thread m_thread; // last, so that it starts when the rest is ready
};

} // namespace vorn::dicom
