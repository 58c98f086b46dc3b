// Worker threads for the transforms of a sequential decode. The caller's thread parses and entropy-decodes each band
// into a task and queues it; the workers, or the caller while it drains the queue at the end of the image, run the
// tasks. A task that fails does not stop the others: the first failure is kept for the caller to return.
#pragma once

#include "codecs/jpeg/core/rect.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace vorn::jpeg {

struct JpegState;

// An event as the platform knows it: a manual-reset event stays signalled until it is reset; an auto-reset event
// lets one waiter through and clears itself.
class JpegEvent {
public:
    JpegEvent(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

    void Set();
    void Reset();
    void Wait();
    bool IsSet() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_set;
};

// A thread that calls Run until it is asked to stop. A derived class stops the thread in its own destructor, since
// Run is its own.
class cThread {
public:
    cThread() = default;
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;
    virtual ~cThread();

    // False when a thread is already there or none can be made. Start forgets an earlier stop request;
    // StartSuspended keeps it, so that a thread asked to stop before it starts runs nothing.
    bool Start();
    bool StartSuspended();

    // Asks the thread to stop and waits until it has ended. A thread that never started is not waited for.
    virtual void Stop();
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    bool IsRunning() const { return m_thread.joinable(); }

protected:
    virtual int Run() = 0;

    // Called once a stop is asked for, so that a Run that waits can wake up and see it.
    virtual void Wake() {}

private:
    bool Launch();

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CTask {
public:
    CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    virtual ~CTask() = default;

    // Fails as the codec's functions do, with a Failure.
    virtual void Execute(JpegState& state) = 0;
};

inline constexpr int kBandRowPointers = 32;

// Where one band of decoded coefficients goes.
struct JpegBand {
    int rowOffset = 0; // where the image of `rect` lies in the whole: a tile's place
    int columnOffset = 0;
    int mcuRow = 0;
    Rect rect;
    std::array<std::uint8_t*, kBandRowPointers> rows{};
    int firstMcu = 0;
    int endMcu = 0;
};

// Transforms one band's coefficients into the caller's rows.
using JpegBandKernel = void (*)(JpegState& state, const JpegBand& band, std::span<const std::int16_t> coefficients);

// The inverse transform and colour conversion of one band, with the coefficients that the caller's thread decoded
// into it.
class CIDCTAndConvertTask final : public CTask {
public:
    // Throws std::bad_alloc when the coefficients find no room.
    CIDCTAndConvertTask(JpegBandKernel kernel, const JpegBand& band, std::size_t coefficientCount);

    // For reuse: false, and the task unchanged, when the coefficients find no room. The coefficients are zero.
    bool Init(JpegBandKernel kernel, const JpegBand& band, std::size_t coefficientCount);

    const JpegBand& Band() const { return m_band; }
    std::span<std::int16_t> Coefficients() { return m_coefficients; }
    // A band whose decode stopped short converts only the MCUs before `endMcu`.
    void EndAt(int endMcu) { m_band.endMcu = endMcu; }

    void Execute(JpegState& state) override;

private:
    JpegBandKernel m_kernel;
    JpegBand m_band;
    std::vector<std::int16_t> m_coefficients;
};

// Finished band tasks kept for reuse, so that a decode allocates its coefficient buffers once.
class JpegTaskFreeList {
public:
    // A kept task, re-initialised, or a new one; null when memory is short.
    std::unique_ptr<CIDCTAndConvertTask> Get(JpegBandKernel kernel, const JpegBand& band, std::size_t coefficientCount);
    void Put(std::unique_ptr<CIDCTAndConvertTask> task);
    std::size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CIDCTAndConvertTask>> m_kept;
};

class JpegWorkerPool {
public:
    explicit JpegWorkerPool(JpegState& state);
    JpegWorkerPool(const JpegWorkerPool&) = delete;
    JpegWorkerPool& operator=(const JpegWorkerPool&) = delete;
    // Stops and deletes the workers, then the tasks still queued.
    ~JpegWorkerPool();

    // Starts `workers` threads; 0 asks for one fewer than the processors, and at least one. kOutOfMemory when a
    // worker cannot be made. A thread that does not start leaves its worker idle: WaitAll still runs every task.
    int Start(int workers);
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }

    // Queues a task; null tells that no more will come.
    void AddTask(std::unique_ptr<CTask> task);

    // The oldest queued task. Without noWait it waits until there is one, or until no more will come (then null).
    std::unique_ptr<CTask> TakeTask(bool noWait);

    // Runs a task on the calling thread: kOk and the task kept for reuse, or its failure, which is also kept as the
    // pool's first failure unless one came before.
    int RunTask(std::unique_ptr<CTask> task);

    // Asks every worker to stop once the queue is empty.
    void StopAll();

    // At the end of a band, on the caller's thread: runs what is queued, then waits until no task is running. The
    // workers stay for the next band.
    void WaitQueued();

    // At the end of the image, on the caller's thread: runs what is queued until the queue is empty or a task fails,
    // then stops every worker and waits for it. No task is running when it returns.
    void WaitAll();

    // kOk, or the code of the first task that failed.
    int FirstTaskError() const;

    // Set when every queued task has finished.
    JpegEvent& AllDone() { return m_allDone; }

    JpegTaskFreeList& TaskFreeList() { return m_taskFreeList; }

private:
    class CJPEGThread;

    std::unique_ptr<CTask> Take(bool noWait, const cThread* worker);
    void WakeWorkers();
    void TaskDone();
    void DeleteWorkers();

    JpegState& m_state;
    JpegTaskFreeList m_taskFreeList;

    mutable std::mutex m_queueLock;
    std::condition_variable m_work;
    std::deque<std::unique_ptr<CTask>> m_queue;
    bool m_finish = false;
    int m_pending = 0; // queued and not yet finished
    JpegEvent m_allDone{true, true};

    mutable std::mutex m_errorLock;
    int m_firstTaskError = 0;

    std::vector<std::unique_ptr<CJPEGThread>> m_workers; // last, so that the workers end before what they use
};

} // namespace vorn::jpeg
