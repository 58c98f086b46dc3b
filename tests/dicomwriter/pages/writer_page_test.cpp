/*
 * Checks the writer's settings page from both ends: input goes in through the controls of an
 * OpenPage, and the outcome is read from the writer's own properties. A template name stays in the
 * page until it is applied or the page closes, whereas a class reaches the writer at once and
 * falls back on closing unless it was applied. Tests that depend on the page noticing a change
 * wait for its timer with Tick.
 */
#include "dicomwriter/resources/page_ids.h"
#include "tests/dicomwriter/pages/open_page.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"

#include <commdlg.h>
#include <dlgs.h>
#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using namespace testing;

class WriterPage : public Test, public Session {
protected:
    // The braces build the page in the caller's variable. A copy would be harmful, as both
    // destructors would destroy the same frame.
    OpenPage Open() const { return {CLSID_DICOMWrtPropertyPage, writer.Get()}; }

    Path MakeTemplate() const
    {
        // The patient's name serves as a marker: it can reach a recorded file only by way of this
        // template.
        WriteText(scratch / "template.txt",
                  "(0008,0016) UI =UltrasoundMultiframeImageStorage\n(0010,0010) PN [Page^Patient]\n");
        RunTool({"dump2dcm +te", scratch / "template.txt", scratch / "template.dcm"});
        return scratch / "template.dcm";
    }

    std::wstring TemplateName() const
    {
        Bstr name;
        properties->get_DICOMTemplateFile(&name);
        return std::wstring(name.View());
    }

    int Class() const
    {
        int dicomClass = 0;
        properties->get_DefaultDICOMClass(&dicomClass);
        return dicomClass;
    }
};

TEST_F(WriterPage, ATypedTemplateNameReachesTheWriterAndTheFile)
{
    const Path file = MakeTemplate();
    {
        OpenPage page = Open();
        page.Type(IDC_TEMPLATE, file);
        page.Tick();
        EXPECT_THAT(page.Usable(), ElementsAre(IDC_TEMPLATE, IDC_BROWSE)) << "a template has its own class";
        // Going to another tab and back must keep the typed name in the page without handing it to
        // the writer yet.
        page.Leave();
        page.Enter();
        EXPECT_EQ(page.Text(IDC_TEMPLATE), file);
        EXPECT_EQ(TemplateName(), L"");
    }
    // The page went out of scope at the brace above, and no Apply was called.
    EXPECT_EQ(TemplateName(), file) << "closing the page is enough";
    const Clip clip = MakeClip(Input::Grey8);
    Feed(clip.type, clip.Samples());
    EXPECT_EQ(Record()[tag::PatientName], "Page^Patient");

    const OpenPage page = Open();
    // Filling the edit control with the stored name must not count as a change by the user.
    EXPECT_FALSE(page.OffersApply());
    page.Type(IDC_TEMPLATE, L"");
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(TemplateName(), L"");
}

TEST_F(WriterPage, BrowsingTakesTheChosenFile)
{
    const Path file = MakeTemplate();
    // A file dialog can change the current directory of the process, which the last line of the
    // test rules out.
    const Path folder = std::filesystem::current_path();
    const OpenPage page = Open();
    // Cancel has to come first: the site never clears its dirty flag, so after an OK the check for
    // Cancel could not succeed.
    for (const int button : {IDCANCEL, IDOK}) {
        WhileModal([&] { page.Click(IDC_BROWSE); },
                   [&](HWND dialog) {
                       // Depending on its style, the dialog has the file name in the combo box
                       // cmb13 or in the edit control edt1.
                       SetDlgItemTextW(dialog, GetDlgItem(dialog, cmb13) ? cmb13 : edt1, file.c_str());
                       // Posted, so that the timer procedure which runs this code returns before
                       // the dialog closes.
                       PostMessageW(dialog, WM_COMMAND, button, 0);
                   });
        EXPECT_EQ(page.OffersApply(), button == IDOK);
    }
    page->Apply();
    // Compares the files themselves, since the dialog may spell the path in another way.
    EXPECT_TRUE(equivalent(Path(TemplateName()), file));
    EXPECT_EQ(std::filesystem::current_path(), folder);
}

TEST_F(WriterPage, AClassHoldsAtOnceAndStaysWhenApplied)
{
    {
        const OpenPage page = Open();
        EXPECT_EQ(page.Text(IDC_CLASS), L"Default Class");
        page.Choose(IDC_CLASS, L"X-Ray Radiofluoroscopic Image");
        EXPECT_EQ(Class(), XRF_IMAGE_STORAGE);
        page->Apply();
        page.Choose(IDC_CLASS, L"Ultrasound Multi-frame Image Storage");
        EXPECT_EQ(Class(), US_MULTI_FRAME_IMAGE_STORAGE);
    }
    // The radiofluoroscopic class was applied and the ultrasound one only chosen, so closing the
    // page brings the former back.
    EXPECT_EQ(Class(), XRF_IMAGE_STORAGE);
}

TEST_F(WriterPage, AStreamBringsItsOwnClasses)
{
    const OpenPage page = Open();
    Feed(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM));
    page.Tick();
    EXPECT_EQ(page.Text(IDC_CLASS), L"Secondary Capture Multi-Frame True Color Image Storage");
    // The default class is gone from the list, so Choose finds no such item and throws.
    EXPECT_THROW(page.Choose(IDC_CLASS, L"Default Class"), std::runtime_error);
    page.Choose(IDC_CLASS, L"Video Microscopic Image Storage");
    EXPECT_EQ(Class(), VL_MICROSCOPIC_IMAGE_STORAGE);
}

TEST_F(WriterPage, ARunningGraphDisablesTheControlsForAsLongAsItRuns)
{
    const Clip clip = MakeClip(Input::Grey8);
    Feed(clip.type, clip.Samples(), Ending::StayOpen);
    const OpenPage page = Open();
    ASSERT_EQ(graph.Run(), S_OK);
    page.Tick();
    // The second round shows that the controls stay disabled and do not come back with the next
    // timer message.
    page.Tick();
    EXPECT_THAT(page.Usable(), IsEmpty());
    graph.Stop();
    page.Tick();
    EXPECT_THAT(page.Usable(), ElementsAre(IDC_TEMPLATE, IDC_BROWSE, IDC_CLASS));
}

TEST_F(WriterPage, TheHintFollowsTheMouse)
{
    const OpenPage page = Open();
    page.Point(IDC_BROWSE);
    EXPECT_EQ(page.Text(IDC_HINT), L"Browse to get input file name");
    page.Point(IDC_CLASS);
    EXPECT_THAT(page.Text(IDC_HINT), StartsWith(L"Select a default DICOM class"));
    // No control has the id 0, so this points at the dialog itself, which has no hint.
    page.Point(0);
    EXPECT_EQ(page.Text(IDC_HINT), L"");
}

} // namespace
} // namespace vorn::test
