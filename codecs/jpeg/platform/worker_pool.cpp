/*
 * Runs queued tasks on worker threads and on the caller's own thread. Tasks enter through AddTask,
 * leave through Take and end in RunTask, which keeps successful band tasks for reuse and records
 * the first failure. m_queueLock guards the queue, the finish flag and the count of pending tasks,
 * and m_work wakes workers and caller alike. The pending count covers queued and running tasks;
 * when it falls to zero the all-done event is set, which WaitQueued relies on.
 */
#include "codecs/jpeg/platform/worker_pool.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/platform/processor.h"

#include <algorithm>
#include <system_error>

namespace vorn::jpeg {

void JpegEvent::Set()
{
    const std::lock_guard lock(m_lock);
    m_set = true;
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void JpegEvent::Reset()
{
    const std::lock_guard lock(m_lock);
    m_set = false;
}

void JpegEvent::Wait()
{
    std::unique_lock lock(m_lock);
    // The condition is tested under the lock, so a Set that came before the wait is seen and a
    // spurious wake-up is ignored.
    m_changed.wait(lock, [this] { return m_set; });
    // Cleared before the lock is released, so one Set cannot let two waiters through.
    if (!m_manualReset)
        m_set = false;
}

bool JpegEvent::IsSet() const
{
    const std::lock_guard lock(m_lock);
    return m_set;
}

cThread::~cThread()
{
    // The derived part is already destroyed here, so Wake is this class's empty one and could not
    // rouse a waiting Run.
    cThread::Stop();
}

bool cThread::Start()
{
    // Running means joinable: a thread that has ended still counts until Stop has joined it.
    if (IsRunning())
        return false;
    m_stop = false;
    return Launch();
}

bool cThread::StartSuspended()
{
    return !IsRunning() && Launch();
}

bool cThread::Launch()
{
    try {
        m_thread = std::thread([this] {
            while (!StopRequested())
                Run();
        });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void cThread::Stop()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void cThread::RequestStop()
{
    m_stop = true;
    Wake();
}

CIDCTAndConvertTask::CIDCTAndConvertTask(JpegBandKernel kernel, const JpegBand& band, std::size_t coefficientCount)
    : m_kernel(kernel), m_band(band), m_coefficients(coefficientCount)
{}

bool CIDCTAndConvertTask::Init(JpegBandKernel kernel, const JpegBand& band, std::size_t coefficientCount)
{
    // With the same count the buffer is kept and only zeroed. Otherwise a new buffer is made aside
    // and swapped in, and the kernel and band are set last, so a failed allocation changes
    // nothing.
    if (m_coefficients.size() == coefficientCount) {
        std::ranges::fill(m_coefficients, std::int16_t{0});
    } else {
        try {
            std::vector<std::int16_t>(coefficientCount).swap(m_coefficients);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    m_kernel = kernel;
    m_band = band;
    return true;
}

void CIDCTAndConvertTask::Execute(JpegState& state)
{
    m_kernel(state, m_band, m_coefficients);
}

std::unique_ptr<CIDCTAndConvertTask> JpegTaskFreeList::Get(JpegBandKernel kernel, const JpegBand& band,
                                                           std::size_t coefficientCount)
{
    {
        const std::lock_guard lock(m_lock);
        // The task kept last is tried first. One that cannot get its new buffer is deleted at the
        // end of the turn, which frees its old buffer before the next attempt.
        while (!m_kept.empty()) {
            std::unique_ptr<CIDCTAndConvertTask> task = std::move(m_kept.back());
            m_kept.pop_back();
            if (task->Init(kernel, band, coefficientCount))
                return task;
        }
    }
    try {
        return std::make_unique<CIDCTAndConvertTask>(kernel, band, coefficientCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void JpegTaskFreeList::Put(std::unique_ptr<CIDCTAndConvertTask> task)
{
    const std::lock_guard lock(m_lock);
    try {
        m_kept.push_back(std::move(task));
    } catch (const std::bad_alloc&) {
        // Not kept: the task is deleted, and the next Get makes a new one.
    }
}

std::size_t JpegTaskFreeList::Size() const
{
    const std::lock_guard lock(m_lock);
    return m_kept.size();
}

class JpegWorkerPool::CJPEGThread final : public cThread {
public:
    explicit CJPEGThread(JpegWorkerPool& pool) : m_pool(pool) {}
    ~CJPEGThread() override { Stop(); }

private:
    // Runs tasks until the queue is empty and a stop is asked for. A failure is the pool's to keep; the worker goes
    // on with the next task, so that every band that was queued is finished.
    int Run() override
    {
        while (std::unique_ptr<CTask> task = m_pool.Take(false, this)) {
            if (const int result = m_pool.RunTask(std::move(task)); result != kOk)
                return result;
        }
        return kOk;
    }

    void Wake() override { m_pool.WakeWorkers(); }

    JpegWorkerPool& m_pool;
};

JpegWorkerPool::JpegWorkerPool(JpegState& state) : m_state(state) {}

JpegWorkerPool::~JpegWorkerPool()
{
    DeleteWorkers();
}

int JpegWorkerPool::Start(int workers)
{
    // Leaves one processor to the caller's thread: 8 processors give 7 workers, and 1 still gives
    // 1.
    if (workers <= 0)
        workers = std::max(1, JpegGetProcessorCount() - 1);
    DeleteWorkers();
    try {
        m_workers.reserve(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i) {
            m_workers.push_back(std::make_unique<CJPEGThread>(*this));
            m_workers.back()->Start();
        }
    } catch (const std::bad_alloc&) {
        DeleteWorkers();
        return kOutOfMemory;
    }
    return kOk;
}

void JpegWorkerPool::AddTask(std::unique_ptr<CTask> task)
{
    {
        const std::lock_guard lock(m_queueLock);
        if (!task) {
            m_finish = true;
        } else {
            m_queue.push_back(std::move(task));
            ++m_pending;
            // Done under the queue lock, as is the Set in TaskDone. Otherwise a worker that had
            // just counted down to zero could set the event after this reset, while the new task
            // is still pending.
            m_allDone.Reset();
        }
    }
    // Workers and the caller wait on the same condition for different things, so waking just one
    // could pick a thread that has nothing to do.
    m_work.notify_all();
}

std::unique_ptr<CTask> JpegWorkerPool::TakeTask(bool noWait)
{
    return Take(noWait, nullptr);
}

// A worker waits for a task or for its stop; the caller's thread for a task or for the end of the queue.
std::unique_ptr<CTask> JpegWorkerPool::Take(bool noWait, const cThread* worker)
{
    std::unique_lock lock(m_queueLock);
    if (!noWait) {
        m_work.wait(lock, [&] { return !m_queue.empty() || (worker ? worker->StopRequested() : m_finish); });
    }
    // A stop or the finish flag ends the wait, but tasks still in the queue are handed out first.
    if (m_queue.empty())
        return nullptr;
    std::unique_ptr<CTask> task = std::move(m_queue.front());
    m_queue.pop_front();
    return task;
}

int JpegWorkerPool::RunTask(std::unique_ptr<CTask> task)
{
    const int result = Guarded([&] { task->Execute(m_state); });
    if (result == kOk) {
        // Only band tasks fit the free list; a task of another kind is deleted when this function
        // returns.
        if (dynamic_cast<CIDCTAndConvertTask*>(task.get()))
            m_taskFreeList.Put(std::unique_ptr<CIDCTAndConvertTask>(static_cast<CIDCTAndConvertTask*>(task.release())));
    } else {
        {
            const std::lock_guard lock(m_errorLock);
            if (m_firstTaskError == kOk)
                m_firstTaskError = result;
        }
        task.reset();
        {
            const std::lock_guard lock(m_queueLock);
            // Lets a caller that waits in TakeTask return with null once the queue is empty.
            // Workers do not look at this flag.
            m_finish = true;
        }
        m_work.notify_all();
    }
    // Counted last, so that whoever waits for the event finds a failure already recorded and a
    // band task already put back or deleted.
    TaskDone();
    return result;
}

// The stop flag is set before the lock is taken here, and read under it by a waiting worker, so no wake-up is lost.
void JpegWorkerPool::WakeWorkers()
{
    const std::lock_guard lock(m_queueLock);
    m_work.notify_all();
}

void JpegWorkerPool::TaskDone()
{
    const std::lock_guard lock(m_queueLock);
    if (--m_pending == 0)
        m_allDone.Set();
}

void JpegWorkerPool::StopAll()
{
    for (const std::unique_ptr<CJPEGThread>& worker : m_workers)
        worker->RequestStop();
}

void JpegWorkerPool::WaitQueued()
{
    while (std::unique_ptr<CTask> task = TakeTask(true))
        RunTask(std::move(task));
    // An empty queue does not mean that the work is over, since workers may still be running tasks
    // they took. With nothing ever queued the event is set from the start and this returns at
    // once.
    m_allDone.Wait();
}

void JpegWorkerPool::WaitAll()
{
    while (std::unique_ptr<CTask> task = TakeTask(true)) {
        if (RunTask(std::move(task)) != kOk)
            break;
    }
    // The stopped workers stay in the list, so WorkerCount does not change here.
    for (const std::unique_ptr<CJPEGThread>& worker : m_workers)
        worker->Stop();
}

int JpegWorkerPool::FirstTaskError() const
{
    const std::lock_guard lock(m_errorLock);
    return m_firstTaskError;
}

void JpegWorkerPool::DeleteWorkers()
{
    // All workers are asked before the first one is joined, so they wind down together and not one
    // after another.
    StopAll();
    m_workers.clear();
}

} // namespace vorn::jpeg
