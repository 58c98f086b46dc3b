#include "codecs/jpeg/platform/worker_pool.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

namespace vorn::jpeg {
namespace {

// Each task marks its own slot, so that a task run twice or never shows.
struct Runs {
    explicit Runs(std::size_t count) : slots(count) {}
    std::vector<std::atomic<int>> slots;
};

class MarkTask final : public CTask {
public:
    MarkTask(Runs& runs, std::size_t slot, int failure = kOk) : m_runs(runs), m_slot(slot), m_failure(failure) {}
    void Execute(JpegState&) override
    {
        ++m_runs.slots[m_slot];
        Require(m_failure == kOk, m_failure);
    }

private:
    Runs& m_runs;
    std::size_t m_slot;
    int m_failure;
};

std::vector<int> Counts(const Runs& runs)
{
    std::vector<int> counts;
    for (const std::atomic<int>& slot : runs.slots)
        counts.push_back(slot.load());
    return counts;
}

// Sums a band's coefficients into its first row, as a transform would write its rows.
void SumBand(JpegState&, const JpegBand& band, std::span<const std::int16_t> coefficients)
{
    *reinterpret_cast<int*>(band.rows[0]) = std::accumulate(coefficients.begin(), coefficients.end(), 0);
}

TEST(JpegWorkerPool, RunsEveryTaskOnceWhateverTheWorkers)
{
    constexpr std::size_t kTasks = 500;
    // -1 leaves the pool unstarted, as when no thread could be made: the caller's draining runs everything.
    for (const int workers : {-1, 1, 2, 4}) {
        SCOPED_TRACE(workers);
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        Runs runs(kTasks);
        JpegWorkerPool pool(*state);
        if (workers >= 0) {
            ASSERT_EQ(pool.Start(workers), kOk);
        }
        for (std::size_t i = 0; i < kTasks; ++i)
            pool.AddTask(std::make_unique<MarkTask>(runs, i));
        pool.AddTask(nullptr);
        pool.WaitAll();
        EXPECT_EQ(Counts(runs), std::vector<int>(kTasks, 1));
        EXPECT_EQ(pool.FirstTaskError(), kOk);
        EXPECT_TRUE(pool.AllDone().IsSet());
        EXPECT_EQ(pool.TakeTask(false), nullptr); // finished: does not wait
    }
}

TEST(JpegWorkerPool, KeepsTheFirstFailureAndRunsTheTasksAfterIt)
{
    constexpr std::size_t kTasks = 40;
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    Runs runs(kTasks);
    JpegWorkerPool pool(*state);
    for (std::size_t i = 0; i < kTasks; ++i) {
        const int failure = i == 3 ? kBadCode : i == 30 ? kBadData : kOk;
        pool.AddTask(std::make_unique<MarkTask>(runs, i, failure));
    }
    // One worker takes the tasks in order, so the first failure is known.
    ASSERT_EQ(pool.Start(1), kOk);
    pool.AllDone().Wait();
    pool.WaitAll();
    EXPECT_EQ(Counts(runs), std::vector<int>(kTasks, 1));
    EXPECT_EQ(pool.FirstTaskError(), kBadCode);
}

TEST(JpegWorkerPool, BandTasksTransformTheirCoefficientsAndAreReused)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegWorkerPool pool(*state);
    ASSERT_EQ(pool.Start(2), kOk);
    std::vector<int> sums(8, -1);
    for (int band = 0; band < 8; ++band) {
        JpegBand where;
        where.rows[0] = reinterpret_cast<std::uint8_t*>(&sums[band]);
        std::unique_ptr<CIDCTAndConvertTask> task = pool.TaskFreeList().Get(SumBand, where, 64 * (band + 1));
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->Coefficients().size(), 64u * (band + 1));
        for (std::int16_t& coefficient : task->Coefficients()) {
            EXPECT_EQ(coefficient, 0); // a reused buffer is cleared
            coefficient = static_cast<std::int16_t>(band);
        }
        pool.AddTask(std::move(task));
    }
    pool.AddTask(nullptr);
    pool.WaitAll();
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ(sums[band], 64 * (band + 1) * band);
    EXPECT_GE(pool.TaskFreeList().Size(), 1u);
}

class CountingThread final : public cThread {
public:
    ~CountingThread() override { Stop(); }
    std::atomic<int> runs{0};

private:
    int Run() override
    {
        ++runs;
        std::this_thread::yield();
        return 0;
    }
};

TEST(JpegThread, RunsUntilStoppedAndNeverWaitsForAThreadThatDidNotStart)
{
    CountingThread idle;
    idle.Stop(); // returns at once
    EXPECT_FALSE(idle.IsRunning());

    CountingThread thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start()); // one thread at a time
    while (thread.runs == 0)
        std::this_thread::yield();
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());

    // A stop asked for before a suspended start holds; a plain start forgets it.
    const int before = thread.runs;
    ASSERT_TRUE(thread.StartSuspended());
    thread.Stop();
    EXPECT_EQ(thread.runs, before);
    ASSERT_TRUE(thread.Start());
    while (thread.runs == before)
        std::this_thread::yield();
}

TEST(JpegEvent, AutoResetLetsOneWaiterThroughAndManualResetStaysSet)
{
    JpegEvent manual(true, false);
    manual.Set();
    manual.Wait();
    EXPECT_TRUE(manual.IsSet());
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());

    JpegEvent automatic(false, false);
    std::thread waiter([&] { automatic.Wait(); });
    automatic.Set();
    waiter.join();
    EXPECT_FALSE(automatic.IsSet());
}

} // namespace
} // namespace vorn::jpeg
