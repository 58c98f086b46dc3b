/*
 * Checks how trace lines from several modules of one process reach one file. The DLL tests load
 * copies of a tracing module, point them at the same path and compare the file after unloads,
 * after the timer's turn or after the process has ended. The others drive the logger, its holder
 * and the shared slot inside the test program. Text is buffered first, so a test either forces a
 * write or polls with FileGets before it compares.
 */
#include "dshow/module.h"
#include "tests/support/scratch.h"
#include "trace/trace_line.h"
#include "trace/trace_logger_holder.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <iterator>
#include <sstream>
#include <thread>

namespace vorn {
namespace {

using namespace testing;

constexpr DWORD kPatienceMs = 60'000;
// The UTF-8 byte order mark, which the expected files hold once, at their very start.
const std::string kMark = "\xEF\xBB\xBF";

test::Path BesideTheTests(const wchar_t* name)
{
    return test::Path(ModulePath()).replace_filename(name);
}

// One of the DLLs built from tracing_module.cpp.
class TracingModule {
public:
    TracingModule(const wchar_t* name, const test::Path& file) : m_module(LoadLibraryW(BesideTheTests(name).c_str()))
    {
        Call("TraceTo", file.c_str());
    }

    void Trace(const std::string& text) const { Call("TraceLine", text.c_str()); }
    // Trace must not be called afterwards, as its entry point is looked up in the module on each
    // call.
    void Free() { m_module.Reset(); }

    void UnloadAsComDoes()
    {
        // This has to run while the module is still loaded, since the entry point lies in its own
        // code.
        Call("PrepareToUnload");
        Free();
    }

private:
    // The function type is built from the deduced argument types, so what is passed must match the
    // export exactly: a const wchar_t* for TraceTo, a const char* for TraceLine.
    template <typename... Arguments>
    void Call(const char* name, Arguments... arguments) const
    {
        void* entry = reinterpret_cast<void*>(GetProcAddress(m_module.Get(), name));
        reinterpret_cast<void (*)(Arguments...)>(entry)(arguments...);
    }

    UniqueModule m_module;
};

class TraceLog : public Test {
protected:
    bool FileGets(const std::string& text) const
    {
        // The file may not exist yet or may hold only part of the text, so both are tried again
        // until the time is up.
        return RetryFor(kPatienceMs, [&] { return exists(file) && test::ReadText(file) == text; });
    }

    test::Scratch scratch;
    test::Path file = scratch / "trace.txt";
};

TEST_F(TraceLog, TwoModulesOnManyThreadsLoseAndTearNoLine)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 1500;
    // Gives each line its own number and a varying length: thread 2, number 95 makes 3095 followed
    // by five dots. There is no blank inside, so reading word by word later returns whole lines,
    // and a torn one matches nothing expected.
    const auto line = [](int thread, int number) {
        return std::to_string(thread * kLines + number) + std::string(number % 90, '.');
    };
    TracingModule modules[] = {{L"tracing_a.dll", file}, {L"tracing_b.dll", file}};
    {
        // The block's end joins the threads, so no thread is inside a module when it is unloaded.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&, thread] {
                for (int number = 0; number < kLines; ++number) {
                    modules[(thread + number) % 2].Trace(line(thread, number));
                    Sleep(number % 100 == 99 ? 80 : 0); // long enough for the timer to write in between
                }
            });
        }
    }
    for (TracingModule& module : modules)
        module.UnloadAsComDoes();
    // A reference left behind, by a timer for instance, would keep a DLL loaded and show here.
    EXPECT_FALSE(GetModuleHandleW(L"tracing_a.dll") || GetModuleHandleW(L"tracing_b.dll"));

    std::vector<std::string> expected = {kMark};
    for (int i = 0; i < kThreads * kLines; ++i)
        expected.push_back(line(i / kLines, i % kLines));
    std::istringstream text(test::ReadText(file));
    std::vector<std::string> written(std::istream_iterator<std::string>(text), {});
    // The mark's place must be checked before sorting, which loses it. The order between threads
    // is not fixed, so only the sorted lists can be compared.
    EXPECT_EQ(written.at(0), kMark);
    std::ranges::sort(expected);
    std::ranges::sort(written);
    EXPECT_TRUE(written == expected) << written.size() << " lines of " << expected.size();
}

TEST_F(TraceLog, TheLoggerOutlivesTheModuleThatMadeIt)
{
    TracingModule first(L"tracing_a.dll", file);
    TracingModule second(L"tracing_b.dll", file);
    first.Trace("one");
    second.Trace("two");
    first.UnloadAsComDoes();
    EXPECT_EQ(test::ReadText(file), kMark + "\r\none\r\ntwo") << "they share one buffer";

    second.Trace("three");
    EXPECT_TRUE(FileGets(kMark + "\r\none\r\ntwo\r\nthree")) << "the timer has changed hands";

    TracingModule third(L"tracing_a.dll", file);
    third.Trace("four");
    third.Free();
    EXPECT_THAT(test::ReadText(file), EndsWith("four")) << "a module that is simply freed lets go too";
    second.UnloadAsComDoes();
}

TEST_F(TraceLog, TheEndOfTheProcessWritesWhatIsLeftAndDoesNotHang)
{
    // CreateProcessW may write into its command line, so this must be a modifiable string.
    std::wstring command =
        L"rundll32 \"" + BesideTheTests(L"tracing_a.dll").wstring() + L"\",TraceAndExit " + file.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    ASSERT_EQ(WaitForSingleObject(process.Get(), kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(test::ReadText(file), kMark + "\r\nlast words");
}

TEST_F(TraceLog, PairsLineEndsAndWaitsForAnotherWriter)
{
    std::wcscpy(TracePath, file.c_str());
    // A lone \r, a lone \n and the pair \r\n each become one \r\n. The closing \n\r is not a pair
    // and gives two line ends.
    TraceWriteText("a\rb\nc\r\nd\n\r");
    // This handle shares reading only, so the logger cannot open the file for writing until the
    // closer drops it. The closer is declared later and thus joined before the handle's own
    // destructor runs.
    UniqueHandle other(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    const std::jthread closer([&] {
        Sleep(20);
        other.Reset();
    });
    TraceFormatAndFlush("not while tracing is off");
    EXPECT_TRUE(FileGets(kMark + "a\r\nb\r\nc\r\nd\r\n\r\n"));
    TraceModuleUnload();
}

TEST_F(TraceLog, TheProcessSharesTheLoggerThroughANamedSlotThatItClearsAtTheEnd)
{
    std::wcscpy(TracePath, L"c:\\VORNTrace.txt");
    wchar_t name[64];
    // A backslash is not allowed within the name of a mapping, so the path appears with slashes.
    // Process 4660 would give 00001234.322.c:/VORNTrace.txt.
    std::swprintf(name, std::size(name), L"%08X.322.c:/VORNTrace.txt", unsigned(GetCurrentProcessId()));
    ASSERT_TRUE(ModuleTraceLogger());
    const UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, name));
    ASSERT_TRUE(mapping) << "no slot of that name";
    // The test's own view keeps the memory alive, so the slot can still be read after the logger
    // has gone.
    const auto* const slot = static_cast<const void* const*>(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, ModuleTraceLogger());

    TraceModuleUnload();
    EXPECT_EQ(*slot, nullptr);
    UnmapViewOfFile(slot);
}

// The timer leaves the lines that came right after a write for its next turn, so that a busy tracer is not slowed down
// by a write for each of its lines.
TEST_F(TraceLog, TheTimerWritesNothingRightAfterAWrite)
{
    CTraceLogger* logger = new CTraceLogger(file.c_str());
    logger->AddRef();
    logger->Append("one\n");
    logger->Flush(false);
    EXPECT_EQ(test::ReadText(file), kMark + "one\r\n");
    logger->Append("two\n");
    // With true the call acts as the timer's turn: "two" stays in the buffer because a write has
    // just happened, and goes out after the pause. With false the write is immediate.
    logger->Flush(true);
    EXPECT_EQ(test::ReadText(file), kMark + "one\r\n");
    Sleep(60);
    logger->Flush(true);
    EXPECT_EQ(test::ReadText(file), kMark + "one\r\ntwo\r\n");
    logger->Release();
}

// A module's holder is destroyed at the end of the process, while other modules and threads may still trace.
TEST_F(TraceLog, AHolderGivesNoLoggerOnceItsDestructionHasBegun)
{
    alignas(CTraceLoggerHolder) std::byte storage[sizeof(CTraceLoggerHolder)];
    auto* const holder = new (storage) CTraceLoggerHolder;
    ASSERT_TRUE(holder->GetLogger(file.c_str(), kTraceLayout));
    holder->~CTraceLoggerHolder();
    EXPECT_EQ(holder->GetLogger(file.c_str(), kTraceLayout), nullptr);
}

TEST_F(TraceLog, APathThatIsAFolderGetsTheFileInsideForEveryModule)
{
    create_directory(file);
    TracingModule first(L"tracing_a.dll", file);
    TracingModule second(L"tracing_b.dll", file);
    // The second module traces first and so sets up the logger; the first must turn the folder
    // into the same inner path to join it, or the lines would part.
    second.Trace("one");
    first.Trace("two");
    first.UnloadAsComDoes();
    second.Trace("three");
    second.UnloadAsComDoes();
    EXPECT_EQ(test::ReadText(file / "trace.txt"), kMark + "\r\none\r\ntwo\r\nthree");
}

} // namespace
} // namespace vorn
