#include "common/registry/registry.h"
#include "common/ui/documents.h"
#include "common/ui/help.h"
#include "common/ui/help_subclass.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

namespace vorn {
namespace {

using namespace testing;

const std::wstring kWriter = L"vorn dicom writer filter (2.0)";

class Help : public Test {
protected:
    Help() { seam::helpAddress = L""; }

    void SetFolders(const std::wstring& folders)
    {
        RegSetStringValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vornware, Inc.\\DShow\\Help", L"Path", folders.c_str());
    }

    test::PrivateRegistry registry{{HKEY_LOCAL_MACHINE}};
    test::SystemSpy spy;
};

TEST_F(Help, OnLineComesFirstAndItsAddressIsSafe)
{
    seam::helpAddress = L"HTTPS://help.example";
    EXPECT_EQ(ShowFilterHelp(kWriter, HelpKind::Filter), HelpResult::Shown);
    EXPECT_EQ(ShowOnlineHelp(L"Blur MF [x] MF", HelpKind::Transform), HelpResult::Shown);
    EXPECT_EQ(ShowOnlineHelp(L"a&b#\"%\u00E9/..", HelpKind::Filter), HelpResult::Shown);
    EXPECT_EQ(ShowOnlineHelp(std::wstring(261, L'a'), HelpKind::Filter), HelpResult::NameTooLong);
    EXPECT_EQ(ShowOnlineHelp(L"(?)", HelpKind::Filter), HelpResult::Unusable);
    seam::helpAddress = L"file:///c:/windows";
    EXPECT_EQ(ShowOnlineHelp(kWriter, HelpKind::Filter), HelpResult::NotFound);
    EXPECT_FALSE(OpenDocument(L"a.h"));
    EXPECT_THAT(spy.opened, ElementsAre(L"HTTPS://help.example/v2/help/filters/DICOM-Writer-2-0.html",
                                        L"HTTPS://help.example/v2/help/transforms/Blur-(x)-MF.html",
                                        L"HTTPS://help.example/v2/help/filters/a%26b%23%25%C3%A9--.html"));
}

TEST_F(Help, LocalFilesAreTriedInOrder)
{
    EXPECT_EQ(ShowFilterHelp(kWriter, HelpKind::Filter), HelpResult::Unusable);
    const test::Scratch first;
    const test::Scratch second;
    SetFolders(first.Folder().wstring() + L";;" + second.Folder().wstring() + L"\\;");
    EXPECT_EQ(ShowFilterHelp(std::wstring(1000, L'a'), HelpKind::Filter), HelpResult::Unusable);
    EXPECT_EQ(ShowFilterHelp(kWriter, HelpKind::Filter), HelpResult::NotFound);
    ASSERT_THAT(spy.boxes, SizeIs(1));
    EXPECT_EQ(spy.boxes[0].text, L"The following help files were not found in the help path(s): \n\n"
                                 L"- ...\\Filters\\DICOMWriter2.0.htm\n- ...\\Filters\\DICOMWriter2.0_UI.htm\n"
                                 L"- ...\\rudovodar.adu\n");

    // Each file that is added takes precedence over those before it.
    seam::htmlHelp = [](const std::wstring& topic) { return OpenDocument(topic); };
    for (const test::Path& file : {second / L"Filters\\DICOMWriter2.0.htm", first / L"Filters\\DICOMWriter2.0_UI.htm",
                                   first / L"Filters\\DICOMWriter2.0.htm", first / L"rudovodar.adu"}) {
        create_directories(file.parent_path());
        test::WriteText(file, "help");
        ASSERT_EQ(ShowFilterHelp(kWriter, HelpKind::Filter), HelpResult::Shown);
        EXPECT_THAT(spy.opened.back(), StartsWith(file.wstring()));
    }
    EXPECT_THAT(spy.opened.back(), EndsWith(L"adu::/Filters/DICOMWriter2.0.htm"));
    seam::htmlHelp = ShowHtmlHelp;
    EXPECT_FALSE(ShowHtmlHelp((first / L"missing.chm").wstring() + L"::/Filters/DICOMWriter2.0.htm"));
}

TEST_F(Help, TheFramesHookLeavesTheHostsDataAlone)
{
    constexpr LONG_PTR kNoPointer = 1;
    const HWND frame = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
    const HWND page = CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 9, 9, frame, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(frame, GWLP_USERDATA, kNoPointer);
    const LONG_PTR procedure = GetWindowLongPtrW(frame, GWLP_WNDPROC);

    EXPECT_EQ(InstallHelpSubclass(page, L"First", HelpKind::Filter), S_OK);
    EXPECT_EQ(InstallHelpSubclass(page, L"Second", HelpKind::Filter), S_OK);
    EXPECT_EQ(GetWindowLongPtrW(frame, GWLP_USERDATA), kNoPointer);
    HELPINFO request{};
    EXPECT_EQ(SendMessageW(frame, WM_HELP, 0, LPARAM(&request)), TRUE);
    RemoveHelpSubclass(page);
    SendMessageW(frame, WM_HELP, 0, LPARAM(&request));
    EXPECT_THAT(spy.boxes, ElementsAre(FieldsAre(L"Can't find help file.", L"First", _)));
    EXPECT_EQ(GetWindowLongPtrW(frame, GWLP_WNDPROC), procedure);
    DestroyWindow(frame);
}

} // namespace
} // namespace vorn
