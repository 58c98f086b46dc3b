/*
 * Feeds finished bands of an image to a region tracker and checks which full-width rows it hands
 * on. Rows come out once, top down and without gaps, however the bands were ordered; a band that
 * does not yet connect to the top is held until its neighbours arrive. The last test does this
 * with several threads adding while the caller takes.
 */
#include "codecs/jpeg/platform/region_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>

namespace vorn::jpeg {
namespace {

constexpr int kWidth = 48;

// One finished band and what the caller may take after it.
struct Step {
    Rect added;
    std::optional<Rect> taken;
};

TEST(JpegRegionTracker, HandsOnWholeRowsOnlyOnceTheyJoinTheOrigin)
{
    // In the partial-edge case the band 0 to 40 leaves columns 40 to 48 of rows 8 to 16 open, so
    // even the full-width band below it stays held back.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } kCases[] = {
        {"rows in order",
         {{{0, 0, kWidth, 16}, Rect{0, 0, kWidth, 16}}, {{0, 16, kWidth, 32}, Rect{0, 16, kWidth, 32}}}},
        {"a later row waits for the one above it",
         {{{0, 16, kWidth, 32}, std::nullopt},
          {{0, 32, kWidth, 40}, std::nullopt},
          {{0, 0, kWidth, 16}, Rect{0, 0, kWidth, 40}}}},
        {"halves of a row join side by side",
         {{{0, 0, 24, 16}, std::nullopt}, {{24, 0, kWidth, 16}, Rect{0, 0, kWidth, 16}}}},
        {"held-back halves join each other, then the finished rows",
         {{{0, 0, kWidth, 8}, Rect{0, 0, kWidth, 8}},
          {{24, 8, kWidth, 16}, std::nullopt},
          {{0, 8, 24, 16}, Rect{0, 8, kWidth, 16}}}},
        {"a band that shares only part of an edge is held back",
         {{{0, 0, kWidth, 8}, Rect{0, 0, kWidth, 8}},
          {{0, 8, 40, 16}, std::nullopt},
          {{0, 16, kWidth, 24}, std::nullopt}}},
        {"nothing from an empty band", {{{0, 0, 0, 16}, std::nullopt}, {{0, 0, kWidth, 8}, Rect{0, 0, kWidth, 8}}}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        JpegRegionTracker tracker;
        for (const Step& step : row.steps) {
            tracker.Add(0, 0, step.added);
            EXPECT_EQ(tracker.TakeRows(kWidth), step.taken);
            EXPECT_EQ(tracker.TakeRows(kWidth), std::nullopt) << "rows taken twice";
        }
    }
}

TEST(JpegRegionTracker, OffsetsMoveTheBand)
{
    JpegRegionTracker tracker;
    tracker.Add(0, 0, {0, 0, kWidth, 8});
    // The first offset moves down and the second right: left -16 + 16 = 0, right 32 + 16 = 48,
    // rows 0 to 8 become 8 to 16.
    tracker.Add(8, 16, {-16, 0, kWidth - 16, 8});
    EXPECT_EQ(tracker.TakeRows(kWidth), (Rect{0, 0, kWidth, 16}));
}

TEST(JpegRegionTracker, BandsFinishedOnManyThreadsInAnyOrderMakeTheWholeImage)
{
    constexpr int kRows = 400;
    std::vector<int> order(kRows);
    std::iota(order.begin(), order.end(), 0);
    // A fixed seed keeps the order of bands the same from run to run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    JpegRegionTracker tracker;
    constexpr int kThreads = 4;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Stepping by the thread count gives each band to exactly one thread: thread 1 adds
            // entries 1, 5, 9 and so on.
            for (int i = t; i < kRows; i += kThreads)
                tracker.Add(order[i] * 8, 0, {0, 0, kWidth, 8});
            ++finished;
        });
    }
    // The caller takes rows while the bands finish: what it gets follows on from what it had, and never overlaps.
    int bottom = 0;
    for (bool last = false; !last;) {
        // Read before taking rows: once all four threads have counted themselves, every band is in
        // and this last take gets what remains. Read afterwards, bands added in between could be
        // missed.
        last = finished.load() == kThreads;
        if (const std::optional<Rect> rows = tracker.TakeRows(kWidth)) {
            ASSERT_EQ(rows->top, bottom);
            bottom = rows->bottom;
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(bottom, kRows * 8);
}

} // namespace
} // namespace vorn::jpeg
