#include "common/registry/registry.h"
#include "common/system/files.h"
#include "common/system/platform.h"
#include "common/system/text.h"
#include "dshow/unknown.h"
#include "tests/support/full_disk.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"
#include "trace/system/owner_lock.h"
#include "trace/system/stopwatch.h"

#include <gmock/gmock.h>

#include <future>

namespace vorn {
namespace {

using namespace testing;

// Far more than any test takes, so that real time does not matter.
constexpr int kHour = 3'600'000;

TEST(Stopwatch, CountsEachPeriodOnce)
{
    // With an hour added, the division by kHour gives 1 however long the calls themselves take.
    // The second Pause comes after a sleep and must not bank that time, as the watch already
    // stands still.
    CStopwatch watch;
    watch.AddMilliseconds(kHour);
    watch.Pause();
    const std::int64_t banked = watch.GetElapsedMs();
    EXPECT_EQ(banked / kHour, 1);
    Sleep(5);
    watch.Pause();
    EXPECT_EQ(watch.GetElapsedMs(), banked);

    watch.Start();
    Sleep(5);
    EXPECT_THAT(watch.GetElapsedMs(), AllOf(Gt(banked), Lt(2 * kHour)));
    // More than an hour is already on the watch, so this sum passes the 32-bit range and has to
    // stop at INT32_MAX instead of wrapping.
    watch.AddMilliseconds(INT32_MAX);
    EXPECT_EQ(watch.GetElapsedMs(), INT32_MAX);
    EXPECT_STREQ(watch.FormatMs(45), "045ms");
    EXPECT_STREQ(watch.FormatMs(1034), "1.034s");
}

TEST(Stopwatch, ReportsOnlyASlowScope)
{
    test::SystemSpy spy;
    spy.WatchTrace();
    CStopwatch("quick %s", kHour).TraceIfSlower(kHour, "quick");
    // The temporary ends with its statement, holding two hours against a limit of one: 7,200
    // seconds, hence "slow 72". As the captured text starts with it, the quick watch before it
    // wrote nothing.
    CStopwatch("slow %s", kHour).AddMilliseconds(2 * kHour);
    EXPECT_THAT(spy.debugger, StartsWith("slow 72"));
}

TEST(OwnerLock, IsTheHoldersAloneUntilItsLastUnlock)
{
    COwnerLock lock;
    // Ownership goes by thread, so a try from the holder's own thread would succeed. A fresh
    // thread makes the attempt, and it also gives back what it took, or the next attempt would
    // fail.
    const auto elsewhere = [&lock](auto attempt) {
        return std::async(std::launch::async,
                          [&lock, attempt] {
                              const bool taken = (lock.*attempt)();
                              if (taken)
                                  lock.Unlock();
                              return taken;
                          })
            .get();
    };
    lock.Lock();
    ASSERT_TRUE(lock.TryLock());
    ASSERT_TRUE(lock.TryEnter());
    EXPECT_FALSE(elsewhere(&COwnerLock::TryLock));
    EXPECT_FALSE(elsewhere(&COwnerLock::TryEnter));
    {
        // The lock is now held a fourth time, and the end of the block takes that hold back. Three
        // remain, so two unlocks still leave it closed to others and the third opens it.
        const COwnerLock::Guard again(lock, 0);
        EXPECT_TRUE(again);
        EXPECT_FALSE(
            std::async(std::launch::async, [&lock] { return static_cast<bool>(COwnerLock::Guard(lock, 20)); }).get());
    }
    lock.Unlock();
    lock.Unlock();
    EXPECT_FALSE(elsewhere(&COwnerLock::TryEnter));
    lock.Unlock();
    EXPECT_TRUE(elsewhere(&COwnerLock::TryEnter));
    EXPECT_TRUE(elsewhere(&COwnerLock::TryLock));
}

TEST(System, ANewFileNeverReplacesAnOldOne)
{
    const test::Scratch scratch;
    const test::Path path = scratch / "new";
    EXPECT_FALSE(FileExists(path.c_str()));
    EXPECT_EQ(WriteNewFile(path.c_str(), "first", 5), S_OK);
    EXPECT_EQ(WriteNewFile(path.c_str(), "other", 5), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    EXPECT_EQ(test::ReadText(path), "first");

    const std::string large(64 * 1024, 'x');
    // Half of 65,536 bytes is 32,768, so the write is cut short and must be reported as a failure,
    // not as a shorter file.
    const test::FullDisk disk(large.size() / 2);
    EXPECT_TRUE(FAILED(WriteNewFile((scratch / "cut").c_str(), large.data(), DWORD(large.size()))));
}

TEST(System, TellsVersionsAndServersApart)
{
    const std::array<int, 4> kRows[] = {
        {10, 0, VER_NT_SERVER, 7}, {6, 3, VER_NT_WORKSTATION, 6}, {6, 2, VER_NT_WORKSTATION, 5},
        {6, 1, VER_NT_SERVER, 4},  {6, 0, VER_NT_WORKSTATION, 0}, {5, 2, VER_NT_WORKSTATION, 1},
        {5, 2, VER_NT_SERVER, 0},  {5, 1, VER_NT_WORKSTATION, 1},
    };
    for (const auto& [major, minor, product, code] : kRows) {
        OSVERSIONINFOEXW version{};
        version.dwMajorVersion = major;
        version.dwMinorVersion = minor;
        version.wProductType = BYTE(product);
        EXPECT_EQ(GetWindowsVersionCode(version), code) << major << '.' << minor;
    }
    EXPECT_GE(GetWindowsVersionCode(), kWindows7);

    const test::PrivateRegistry registry({HKEY_LOCAL_MACHINE});
    // Starts as true so that the missing value must actively set it to false.
    bool server = true;
    EXPECT_EQ(IsServerInstallation(server), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(server);
    RegSetStringValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"InstallationType",
                      L"Server");
    EXPECT_EQ(IsServerInstallation(server), S_OK);
    EXPECT_TRUE(server);
}

TEST(System, DispatchesPrivateMessagesAndLeavesTheRest)
{
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
    for (UINT posted : {kPrivateMessage, kPrivateMessage + 1, kPrivateMessage})
        PostThreadMessageW(GetCurrentThreadId(), posted, 0, 0);
    // PeekMessage hands out WM_QUIT whatever message range it is asked for, so a dispatcher that
    // filters by range can still swallow it. It has to survive here, as must the foreign message
    // between the two private ones.
    PostQuitMessage(0);
    DispatchPrivateMessages();

    std::vector<UINT> left;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        left.push_back(message.message);
    EXPECT_THAT(left, ElementsAre(kPrivateMessage + 1, WM_QUIT));
}

TEST(System, SmallHelpers)
{
    wchar_t text[12];
    // The size is in bytes, 24 for 12 characters. "(c) 2023 %d" needs exactly 12 with its
    // terminator and leaves the second placeholder alone; "1991 to 2023" needs 13, so it is cut
    // and the result is 1, as it is when no placeholder is found.
    EXPECT_EQ(ReplaceYearPlaceholder(L"(c) %d %d", text, sizeof text), 0);
    EXPECT_STREQ(text, L"(c) 2023 %d");
    EXPECT_EQ(ReplaceYearPlaceholder(L"1991 to %d", text, sizeof text), 1);
    EXPECT_STREQ(text, L"1991 to 202");
    EXPECT_EQ(ReplaceYearPlaceholder(L"none", text, sizeof text), 1);

    // A separator at the end opens no further field, while two in a row enclose an empty one.
    // FieldAt gives empty text past the last field.
    EXPECT_THAT(SplitFields(L"a;;b;", L';'), ElementsAre(L"a", L"", L"b"));
    EXPECT_EQ(FieldAt(L"a;;b;", L';', 2), L"b");
    EXPECT_EQ(FieldAt(L"a;;b;", L';', 3), L"");
    EXPECT_EQ(CountChar(L"a;;b;", L';'), 3u);

    const auto object = MakeCom<Implements<CUnknown, IUnknown>>();
    EXPECT_EQ(GetRefCount(object.Get()), 2u);

    test::SystemSpy spy;
    ShellExecuteOpenA(nullptr, "open", "notes.txt", nullptr, nullptr, SW_SHOW);
    EXPECT_THAT(spy.opened, ElementsAre(L"notes.txt"));
}

} // namespace
} // namespace vorn
