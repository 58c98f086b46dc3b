/*
 * Runs trace calls and leak records against a spy that collects debugger output. Most tests choose
 * the trace flags, make some calls and then compare what Taken returns, which also empties the spy
 * for the next step. The leak tests use the same fixture, because wrong frees and dumps without a
 * usable file end up in the debugger too.
 */
#include "common/buffers/buffer_list.h"
#include "common/trace/leak_records.h"
#include "common/trace/leak_tracker.h"
#include "common/trace/trace_dump.h"
#include "dshow/hresult.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"
#include "trace/hresult_text.h"
#include "trace/trace_line.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <numeric>
#include <regex>
#include <thread>

namespace vorn {
namespace {

using namespace testing;

// GoogleTest's own patterns are much poorer on Windows.
MATCHER_P(Like, pattern, "")
{
    // The whole text has to match, so an extra line before or after the expected one fails as
    // well.
    return std::regex_match(arg, std::regex(pattern));
}

class Trace : public Test {
protected:
    std::string Taken() { return std::exchange(spy.debugger, {}); }

    test::SystemSpy spy;
};

TEST_F(Trace, ByDefaultOnlyForcedLinesAppear)
{
    TraceFormat("\nplain");
    TraceHexDump("\ntitle", "x", 1);
    TraceHResultErrorForced(E_FAIL, 1, "f");
    EXPECT_EQ(TraceHResultError(E_FAIL, 1, "f"), E_FAIL);
    EXPECT_STREQ(GetHResultTextIfTracing(E_FAIL), "");
    // A null text writes nothing, so the pattern below, which covers the whole output, holds this
    // test's one line with its time and thread columns.
    TraceForced(nullptr);
    TraceForced("\nrate %d", 44100);
    EXPECT_THAT(Taken(), Like(R"(\r\n\n?\d\d:\d\d:\d\d\.\d{3}: [0-9a-f]{8}: rate 44100)"));
}

TEST_F(Trace, OverlappingForcedLinesSwitchNothingOn)
{
    std::vector<std::jthread> threads(4);
    for (std::jthread& thread : threads) {
        thread = std::jthread([] {
            for (int i = 0; i < 100; ++i) {
                // A forced line must not open tracing for others even for a moment: a "leaked"
                // from another thread would slip in among the 4 x 100 marks.
                TraceForced("!");
                TraceFormat("leaked");
            }
        });
    }
    // Destroying the threads joins them, so the output is complete before it is read.
    threads.clear();
    EXPECT_EQ(Taken(), std::string(400, '!'));
    EXPECT_EQ(TraceFlags, TRACEF_GROUPING);
}

TEST_F(Trace, NewLinesGetTheirColumnsInOrder)
{
    spy.WatchTrace(TRACEF_CLOCK | TRACEF_HANDLES | TRACEF_THREAD);
    // A fixed count makes the handle column predictable. The real function is put back before the
    // check.
    const auto realCount = std::exchange(seam::processHandleCount, [] { return 42; });
    TraceFormat("\nfirst");
    Taken();
    Sleep(120);
    TraceFormat("\n\nabc");
    // In units of 100 ns this is -1,500 ms, the number expected in the line.
    TraceReferenceTime(-15'000'000);
    seam::processHandleCount = realCount;
    EXPECT_THAT(Taken(), Like(R"(\r\n\r\n\n\d\d:\d\d:\d\d\.\d{3}:   42 [0-9a-f]{8}: abc -1500   )"));

    SYSTEMTIME now;
    GetLocalTime(&now);
    const int minutesApart = std::abs(int(GetTraceTimeOfDayMs() / 60'000) - (now.wHour * 60 + now.wMinute));
    // The two clocks are read one after the other. A minute may turn over in between, and at
    // midnight the difference jumps to 1,439.
    EXPECT_THAT(minutesApart, AnyOf(0, 1, 24 * 60 - 1));
}

TEST_F(Trace, LongTextsAreCutAndFileNamesAreNoFormats)
{
    spy.WatchTrace();
    // The limit holds for the finished text, line start included: 5,000 characters come out as
    // 2,047, and so do 5,000 line ends.
    TraceFormat("\n%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(Taken().size(), 2047u);
    TraceFormat("%s", std::string(5000, '\n').c_str());
    EXPECT_EQ(Taken().size(), 2047u);

    // The file name holds % signs and must be passed on as data; used as a format, its %s would
    // ask for an argument that nobody gave.
    TraceFileLine(7, "100%s%n.cpp", "got %d", 5);
    TraceErrorText("bad", 8, "a.cpp");
    TraceHResultError(E_POINTER, 9, "a.cpp");
    EXPECT_EQ(Taken(), "\r\n 100%s%n.cpp(7): got 5\r\n a.cpp(8): Error: bad \n\r\n a.cpp(9): VORN Error: E_POINTER \n");
}

// Counts three lines on to the macro in PassOn, whose position the test expects in the trace.
// Putting a line in between, even a comment, breaks that sum.
constexpr int kPassOnLine = __LINE__ + 3;
HRESULT PassOn(HRESULT result)
{
    RETURN_IF_FAILED(result);
    return S_OK;
}

TEST_F(Trace, AFailurePassedOnSaysWhereItBegan)
{
    EXPECT_EQ(PassOn(E_POINTER), E_POINTER);
    EXPECT_EQ(Taken(), "");
    spy.WatchTrace();
    // S_FALSE is a success code, so the macro lets it through without a trace and PassOn goes on
    // to return S_OK.
    EXPECT_EQ(PassOn(S_FALSE), S_OK);
    EXPECT_EQ(Taken(), "");
    EXPECT_EQ(PassOn(E_POINTER), E_POINTER);
    EXPECT_THAT(Taken(),
                Like("\r\n .*trace_test\\.cpp\\(" + std::to_string(kPassOnLine) + "\\): result failed: E_POINTER"));
}

TEST_F(Trace, DumpsBytesAndLists)
{
    spy.WatchTrace();
    char bytes[40];
    // The bytes run from 0x1A to 0x41. In the text column the control codes and the blank, 0x1A to
    // 0x20, become seven dots.
    std::iota(std::begin(bytes), std::end(bytes), char(0x1A));
    TraceBuffer("frame", bytes, 20);
    TraceHexBytes(bytes, 2);
    EXPECT_EQ(Taken(), "\r\nframe (20):"
                       "\r\n 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29  .......!\"#$%&'()"
                       "\r\n 2A 2B 2C 2D                                      *+,- 1a 1b");
    // A longer buffer is shortened to its first and last 16 bytes: after the row ending in 0x29
    // comes the one starting at 0x32, and the eight between are left out. The 20 bytes above were
    // shown in full.
    TraceBuffer("frame", bytes, 40);
    EXPECT_THAT(Taken(), EndsWith("()\r\n 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41  23456789:;<=>?@A"));
    TraceHexDump(nullptr, bytes + 7, 1);
    EXPECT_EQ(Taken(), "\r\n 21                                               !");

    CBufferList list;
    list.TraceList("pool");
    list.AddTail(list.GetBuffer(12));
    list.TraceList("pool");
    EXPECT_THAT(Taken(),
                Like(R"(\r\npool.TraceList\(\w+\): <EMPTY>\r\npool.TraceList\(\w+\):\r\n {10}\w+\(\w+, 12\))"));
}

using LeakTracker = Trace;

TEST_F(LeakTracker, ListsWhatIsAliveInOrder)
{
    InitLeakTracker();
    {
        // The realloc below keeps this record's first place but replaces its size, line and file.
        // Of the others, 3 x 4 gives 12 bytes, three wide characters count as 6 without the
        // terminator, a handle has size 0, and the long file name is cut to 255.
        void* first = TrackedMalloc(10, 1, "a.cpp");
        const CAutoMyFree second(TrackedCalloc(3, 4, 2, std::string(300, 'b').c_str()));
        const CAutoMyFree third(TrackedWcsdup(L"abc", 3, "c.cpp"));
        const HANDLE event = TrackHandle(CreateEventW(nullptr, 0, 0, nullptr), 4, "d.cpp");
        const CAutoMyFree moved(TrackedRealloc(first, 100'000, 5, "e.cpp"));
        TrackedFree(TrackedStrdup("gone", 6, "f.cpp"), 7, "f.cpp");

        const test::Scratch scratch;
        DumpMemoryLeaks((scratch / "leaks.txt").string().c_str());
        EXPECT_THAT(
            test::ReadText(scratch / "leaks.txt"),
            Like(
                R"(Created at [\s\S]*-\r\n00000001 \w+ 00100000 0005 \d{5} e.cpp\r\n00000002 \w+ 00000012 0002 \d{5} b{255})"
                R"(\r\n00000003 \w+ 00000006 0003 \d{5} c.cpp\r\n00000004 \w+ 00000000 0004 \d{5} d.cpp)"));
        EXPECT_EQ(Taken(), "");

        // The folder does not exist, so no file can be made and the list goes to the debugger
        // instead.
        DumpMemoryLeaks((scratch / "no folder" / "leaks.txt").string().c_str());
        EXPECT_THAT(Taken(), AllOf(HasSubstr("Begin Memory leaks"), HasSubstr("\nd.cpp(4) : 0004 ")));
        EXPECT_TRUE(TrackedCloseHandle(event, 8, "d.cpp"));
    }
    // The block's end has freed the rest, and an empty list writes nothing.
    DumpMemoryLeaks(nullptr);
    EXPECT_EQ(Taken(), "");
}

TEST_F(LeakTracker, ReportsWrongFreesWhileItIsOn)
{
    TrackedFree(std::malloc(1), 1, "a.cpp");
    EXPECT_THAT(Taken(),
                StartsWith("\n......VORN Memory Dump Fatal Error\na.cpp(1): Trying to free un-allocated memory("));
    void* block = TrackedRealloc(std::malloc(1), 2, 2, "a.cpp");
    EXPECT_THAT(Taken(), HasSubstr("Trying to realloc un-allocated memory"));
    // Recording the block as GLOBAL makes the plain free after it the wrong type, and the report
    // names both kinds.
    TrackGlobalBlock(block, 3, "a.cpp");
    TrackedFree(block, 4, "a.cpp");
    char address[32];
    std::snprintf(address, sizeof address, "%p", block);
    EXPECT_THAT(Taken(),
                HasSubstr("a.cpp(4): Wrong type of free (FAR) on memory (GLOBAL).\nMemory: " + std::string(address)));
    const CAutoFree other(TrackedMalloc(1, 5, "a.cpp"));
    UntrackGlobalBlock(other.get(), 6, "a.cpp");
    EXPECT_THAT(Taken(), HasSubstr("a.cpp(6): Wrong type of free (GLOBAL) on memory (FAR)."));

    // While tracking is off, a free of unknown memory goes unreported and a new block gets no
    // record, so neither shows up in the final dump.
    EnableLeakTracking(false);
    TrackedFree(std::malloc(1), 7, "a.cpp");
    const CAutoFree unrecorded(TrackedMalloc(1, 8, "a.cpp"));
    EnableLeakTracking(true);
    EXPECT_EQ(TrackedCloseSocket(INVALID_SOCKET, 9, "a.cpp"), 0);
    EXPECT_FALSE(TrackedCloseHandle(INVALID_HANDLE_VALUE, 10, "a.cpp"));
    // Nothing is listed although "other" is still allocated: an untrack of the wrong type is
    // reported but removes the record all the same.
    DumpMemoryLeaks(nullptr);
    EXPECT_EQ(Taken(), "");
}

} // namespace
} // namespace vorn
