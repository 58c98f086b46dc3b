// What holds for all three pages, and the pages of the registered DLL in the system's own property frame.
#include "common/ui/documents.h"
#include "dicomwriter/resources/page_ids.h"
#include "tests/dicomwriter/pages/open_page.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/support/system_spy.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <olectl.h>

namespace vorn::test {
namespace {

using namespace testing;

class Pages : public Test, public Session {};

TEST_F(Pages, EachAnswersF1AndTheHelpButtonOnce)
{
    SystemSpy spy;
    seam::helpAddress = L"https://help.example";
    HELPINFO request{};
    for (const CLSID& pageClass :
         {CLSID_DICOMWrtPropertyPage, CLSID_DICOMWrtCompressionPage, CLSID_DICOMWrtAboutPage}) {
        OpenPage page(pageClass, writer.Get());
        PROPPAGEINFO info{};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        const TaskMemory<wchar_t> title(info.pszTitle);
        EXPECT_STREQ(TaskMemory<wchar_t>(info.pszHelpFile).Get(), L"VORNDICOMWriterFilter2.0.htm");

        page->Help(nullptr);
        SendMessageW(GetTopWindow(page.Dialog()), WM_HELP, 0, LPARAM(&request));
        SendMessageW(page.Frame(), WM_HELP, 0, LPARAM(&request));
        page.Leave();
        // Of the four requests this one comes after the page was left and must open nothing, which
        // makes three: Help itself, F1 in a control and F1 on the frame.
        SendMessageW(page.Frame(), WM_HELP, 0, LPARAM(&request));
        // The exchange empties the list, so that the next page is counted from zero.
        EXPECT_THAT(std::exchange(spy.opened, {}), AllOf(SizeIs(3), Each(EndsWith(L"/filters/DICOM-Writer-2-0.html"))));
    }
}

TEST_F(Pages, TheSettingsPagesEditOnlyAWriter)
{
    // The graph builder is an object, but not a writer, so the failure surfaces as an exception
    // from the constructor of OpenPage.
    EXPECT_ANY_THROW(OpenPage(CLSID_DICOMWrtPropertyPage, &graph.Builder()));
    EXPECT_ANY_THROW(OpenPage(CLSID_DICOMWrtCompressionPage, &graph.Builder()));
}

std::wstring TurnTo(HWND frame, int index)
{
    // The sheet turns the page, while the title is read back from its tab control, into a buffer
    // of this function.
    PropSheet_SetCurSel(frame, nullptr, index);
    wchar_t title[64] = L"";
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = title;
    tab.cchTextMax = std::size(title);
    TabCtrl_GetItem(PropSheet_GetTabControl(frame), index, &tab);
    return title;
}

TEST_F(Pages, TheSystemsFrameShowsAllThreeAndOkAppliesThem)
{
    const Path file = scratch / "template.dcm";
    // A preamble of 128 zero bytes and the prefix DICM are how a DICOM file begins.
    WriteText(file, std::string(128, '\0') + "DICM");
    CAUUID pages{};
    ASSERT_EQ(writer.As<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
    // GetPages allocates the array with the COM task allocator and leaves it to the caller to
    // free.
    const TaskMemory<GUID> classes(pages.pElems);
    IUnknown* object = writer.Get();
    WhileModal(
        [&] {
            // Blocks until the frame is closed. It creates the pages by their class ids through
            // COM, where OpenPage asks the linked class table.
            OleCreatePropertyFrame(nullptr, 0, 0, L"Writer", 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
        },
        [&](HWND frame) {
            // Looked up again on each use, because every turn puts another page in front. The
            // sheet's page is only a host, and its top child is the dialog that holds the
            // controls.
            const auto page = [&] { return Controls(GetTopWindow(PropSheet_GetCurrentPageHwnd(frame))); };
            EXPECT_EQ(TurnTo(frame, 2), L"About");
            EXPECT_EQ(TurnTo(frame, 0), L"VORN DICOM File Writer (2.0)");
            page().Type(IDC_TEMPLATE, file);
            EXPECT_EQ(TurnTo(frame, 1), L"DICOM Compression");
            page().Choose(IDC_FORMAT, L"JPEG2000");
            page().Type(IDC_QUALITY, L"1");
            // The first OK comes with a quality of 1 and must leave the frame open. The second,
            // with 12, closes it, and the template typed on the other page must arrive along with
            // the quality.
            SendMessageW(frame, WM_COMMAND, IDOK, 0);
            ASSERT_EQ(SendMessageW(frame, PSM_GETRESULT, 0, 0), 0) << "a refused quality keeps the frame open";
            page().Type(IDC_QUALITY, L"12");
            SendMessageW(frame, WM_COMMAND, IDOK, 0);
        });

    Bstr name;
    properties->get_DICOMTemplateFile(&name);
    EXPECT_EQ(name.View(), file.wstring());
    int quality = 0;
    properties->get_CompressionQuality(&quality);
    EXPECT_EQ(quality, 12);
}

} // namespace
} // namespace vorn::test
