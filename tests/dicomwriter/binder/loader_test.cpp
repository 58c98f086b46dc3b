#include "dicomwriter/binder/loader.h"

#include "common/registry/registry.h"
#include "dshow/module.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kKernel[] = L"VXKRNU.DLL";

// A folder of stand-ins for the libraries.
struct Installation {
    const char* versionInfo = "22 0 108"; // empty: the kernel gives no answer
    int filterLibraries = 1;              // 0: the folder qualifies, but cannot be loaded
    int build = 1;
    std::string suffix = "U.DLL";
    bool hasFileFilter = true;
};

class Binder : public testing::Test {
protected:
    Binder() { SetSearchPath(L""); }

    std::wstring Install(const Installation& installation)
    {
        const Path folder = (m_scratch / std::to_string(m_folders++)).make_preferred();
        const Path fake = Path(VORN_FAKES_DIR) / ("fake" + std::to_string(installation.build) + ".dll");
        fs::create_directory(folder);
        fs::copy_file(fake, folder / ("VXKRN" + installation.suffix));
        fs::copy_file(fake, folder / ("VXDIC" + installation.suffix));
        WriteText(folder / ("VXKRN" + installation.suffix + ".txt"), installation.versionInfo);
        if (installation.hasFileFilter)
            WriteText(folder / ("VXFIL" + installation.suffix), "never loaded");
        if (installation.filterLibraries > 0)
            fs::copy_file(fake, folder / ("VFQZR" + installation.suffix));
        for (int i = 1; i < installation.filterLibraries; ++i)
            WriteText(folder / ("vf" + std::to_string(i) + ".dll"), "");
        return folder.wstring();
    }

    static void Record(const std::wstring& folders)
    {
        RegSetStringValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vornware, Inc.\\VORNSUITEPath", nullptr, folders.c_str());
    }

    static void SetSearchPath(const std::wstring& folders) { SetEnvironmentVariableW(L"PATH", folders.c_str()); }

    static std::wstring LoadedFolder(const wchar_t* library = kKernel)
    {
        const HMODULE module = GetModuleHandleW(library);
        return module ? Path(ModulePath(module)).parent_path().wstring() : L"";
    }

    // Far more than any fixed buffer would hold.
    static std::wstring ManyFolders()
    {
        std::wstring folders;
        for (int i = 0; i < 60; ++i)
            folders += L"C:\\" + std::wstring(300, L'x') + L";;";
        return folders;
    }

private:
    PrivateRegistry m_registry{HKEY_LOCAL_MACHINE};
    Scratch m_scratch;
    int m_folders = 0;
};

TEST_F(Binder, ChoosesAmongTheRecordedFolders)
{
    const struct {
        const char* why;
        std::vector<Installation> installations;
        size_t chosen;
    } kCases[] = {
        {"equals: the first", {{}, {}}, 0},
        {"about as many filters: the newer", {{"21 9 108", 12}, {"22 0 112", 10}, {"21 9 108", 12}}, 1},
        {"clearly more filters, though older", {{"22 0 108", 10}, {"19 0 108", 13}, {"22 0 108", 10}}, 1},
        {"none above 22.0 while there is another", {{"22 1 108", 9}, {"16 0 108"}}, 1},
        {"above 22.0 when there is no other", {{"22 1 108"}, {"23 0 112"}}, 1},
        {"a silent kernel goes by its file version, 20.3", {{"20 2 108"}, {""}, {"20 3 108"}}, 1},
        {"no file filter", {{.hasFileFilter = false}, {"16 0 108"}}, 1},
        {"the best does not load", {{"22 0 108", 0}, {"23 0 108"}}, 1},
    };
    for (const auto& test : kCases) {
        std::vector<std::wstring> folders;
        std::wstring list = ManyFolders();
        for (const Installation& installation : test.installations)
            list += folders.emplace_back(Install(installation)) + L';';
        Record(list);
        {
            const CLoader loader;
            EXPECT_EQ(LoadedFolder(), folders[test.chosen]) << test.why;
            EXPECT_EQ(LoadedFolder(L"VXDICU.DLL"), folders[test.chosen]) << test.why;
        }
        EXPECT_EQ(LoadedFolder(), L"") << "every copy is unloaded";
    }
}

TEST_F(Binder, LooksInTheProgramsFolderOnlyOnceInstalled)
{
    const Path program = ModulePath(nullptr);
    const std::wstring name = program.filename().wstring();
    std::wstring folder;
    const auto find = [&] {
        return CLoader::FindLibraryFile(folder, name.c_str(), name.c_str(), name.c_str(), false, CBufferList());
    };
    EXPECT_FALSE(find());
    Record(L"");
    EXPECT_TRUE(find());
    EXPECT_EQ(folder + name, program.wstring());
}

TEST_F(Binder, FallsBackToTheNewestCopiesAlongPath)
{
    const std::wstring older = Install({"22 0 108"});
    const std::wstring newer = Install({.versionInfo = "19 0 108", .filterLibraries = 0, .build = 2});
    const std::wstring equal = Install({.filterLibraries = 0, .build = 2});
    SetSearchPath(ManyFolders() + older + L';' + newer + L';' + newer + L';' + equal);
    {
        const CLoader loader;
        EXPECT_EQ(loader.GetVersion(), 19u);
        EXPECT_EQ(LoadedFolder(), newer);
        EXPECT_EQ(LoadedFolder(L"VFQZRU.DLL"), older);
    }
    EXPECT_EQ(LoadedFolder(), L"");
}

TEST_F(Binder, BindsWhatTheKernelsVersionHas)
{
    const struct {
        Installation installation;
        uint32_t version;
        LibraryVersion reported;
        int32_t bitmapSize;
    } kCases[] = {
        {{.suffix = "15U.DLL"}, 15, {15, 0}, 168},
        {{"15 2 108"}, 16, {15, 2}, 176},
        {{"17 5 108"}, 16, {17, 5}, 176},
        {{""}, 16, {16, 0}, 176},
        {{"18 1 108"}, 18, {18, 1}, 216},
        {{"18 1 112"}, 18, {18, 0}, 216}, // each version is asked in its own form only
        {{"19 4 112"}, 19, {19, 4}, 216},
        {{"23 1 112"}, 23, {23, 1}, 216},
        {{"24 0 108"}, 16, {24, 0}, 176},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.installation.versionInfo);
        Record(Install(test.installation));
        const CLoader loader;
        EXPECT_EQ(loader.GetVersion(), test.version);
        EXPECT_EQ(loader.GetRasterVersion(), test.reported.major);
        EXPECT_EQ(loader.GetVersionInfoValue(), test.reported.minor);
        EXPECT_STREQ(loader.GetDllSuffix(), test.version == 15 ? L"15U.DLL" : L"U.DLL");
        EXPECT_EQ(loader.HasGetBinaryValue2(), test.version >= 19);
        EXPECT_EQ(loader.V_DicomGetBinaryValue2(nullptr, nullptr, nullptr, 0, 0, 7), test.version >= 19 ? 7 : 0);

        VersionedBitmap bitmap;
        EXPECT_EQ(loader.V_InitBitmap(&bitmap, 640, 480, 8), test.bitmapSize);
        EXPECT_EQ(bitmap.version, test.version);
        EXPECT_EQ(loader.V_IsGrayScaleBitmap(&bitmap), 640);
        EXPECT_EQ(loader.V_FreeBitmap(&bitmap), 1);
        EXPECT_EQ(loader.V_IsGrayScaleBitmap(&bitmap), 0);
    }
}

TEST_F(Binder, PassesArgumentsInTheFormOfTheVersion)
{
    Record(Install({"20 0 112"}));
    const CLoader loader;
    uint64_t offset = 0;
    EXPECT_EQ(loader.V_DicomInsertBinaryValue(nullptr, nullptr, &offset, V_DICOM_AT_END, 188), 188);
    EXPECT_EQ(offset, 0x00000000FFFFFFFFu);

    uint32_t given = 98;
    uint32_t answer = 0;
    EXPECT_EQ(loader.V_DicomGetInfoDS(nullptr, &given, &answer), 0);
    EXPECT_EQ(answer, given);
    EXPECT_EQ(loader.V_DicomSaveDS(nullptr, L"", 0), 1485) << "the stand-in does not export it";
}

TEST_F(Binder, WithoutLibrariesGivesTheAbsentResultsUntilTheyCome)
{
    Record(Install({.filterLibraries = 0}));
    CLoader loader;
    EXPECT_EQ(LoadedFolder(), L"");
    EXPECT_EQ(loader.GetVersion(), 0u);
    EXPECT_EQ(loader.GetRasterVersion(), 0);
    EXPECT_EQ(loader.V_DicomSaveDS(nullptr, L"", 0), 1485);
    EXPECT_EQ(loader.V_DicomFreeDS(nullptr), 1485);
    EXPECT_EQ(loader.V_DicomCreateDS(nullptr), nullptr);
    EXPECT_EQ(loader.V_DicomInsertBinaryValue(nullptr, nullptr, "", 0, 0), 0);
    EXPECT_EQ(loader.fltSaveBuffer(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0), -356);
    VersionedBitmap bitmap;
    EXPECT_EQ(loader.V_InitBitmap(&bitmap, 1, 1, 8), -1482);
    EXPECT_EQ(loader.V_FreeBitmap(&bitmap), -1482);
    EXPECT_FALSE(loader.EnsureLoaded());

    Record(Install({}));
    EXPECT_TRUE(loader.EnsureLoaded());
    EXPECT_EQ(loader.GetVersion(), 22u);
}

TEST_F(Binder, FindsEveryDeclaredEntryPointInTheShippedLibraries)
{
    const Path folder = Install({.hasFileFilter = false});
    for (const char* name : {"VXKRNU.DLL", "VXFILU.DLL", "VXDICU.DLL"}) {
        fs::remove(folder / name);
        fs::copy_file(Path(VORN_DIST_DIR) / name, folder / name);
    }
    Record(folder.wstring());
    const CLoader loader;
    EXPECT_EQ(loader.GetVersion(), 22u);
    EXPECT_EQ(loader.GetRasterVersion(), 22);
    EXPECT_EQ(loader.GetVersionInfoValue(), 0);

    const std::string header = ReadText(VORN_SOURCE_DIR "/companions/include/vorn_companions.h");
    const auto check = [&](const std::string& name, const dispatch::Binding& dispatcher) {
        const bool declared = header.find(' ' + name + '(') != std::string::npos;
        EXPECT_EQ(dispatcher.IsBound(), declared && name != "fltSaveBuffer") << name;
    };
#define CHECK_ENTRY(name, ...) check(#name, loader.name);
    VORN_ENTRY_POINTS(CHECK_ENTRY)
}

// Runs in a process of its own, since the library stays in it.
TEST(ShippedDicomLibraryDeathTest, CanBeLoadedMoreOftenThanThereAreThreadLocalSlots)
{
    const auto useAgainAndAgain = [] {
        for (int round = 0; round < 1200; ++round) {
            const UniqueModule library = LoadLibraryFromFolder(L"VXDICU.DLL", Path(VORN_DIST_DIR).make_preferred());
#define CALL(name) reinterpret_cast<decltype(&name)>(FindEntryPoint(library, #name))
            VDicomDataSet* const dataSet = CALL(V_DicomCreateDS)(nullptr);
            CALL(V_DicomLoadDS)(dataSet, L"", 0);
            CALL(V_DicomFreeDS)(dataSet);
        }
        std::exit(0);
    };
    EXPECT_EXIT(useAgainAndAgain(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vorn::test
