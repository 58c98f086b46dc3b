/*
 * Opens the About page for a filter and checks the name it shows, when its link opens, and how the
 * address of that link is built. A spy records the addresses in place of a browser.
 */
#include "common/ui/about_page.h"
#include "common/ui/about_page_ids.h"
#include "common/ui/documents.h"
#include "tests/dicomwriter/pages/open_page.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using namespace testing;

class AboutPage : public Test, public Session {
protected:
    // An invented address, so the expected link does not depend on the real one.
    AboutPage() { seam::linkAddress = L"https://maker.example/"; }

    SystemSpy spy;
};

TEST_F(AboutPage, NamesTheComponent)
{
    const OpenPage page(CLSID_DICOMWrtAboutPage, writer.Get());
    EXPECT_EQ(page.Text(IDC_ABOUT_COMPONENT), L"VORN DICOM Writer Filter (2.0)");
    EXPECT_EQ(page.Text(IDC_ABOUT_NOTICE), L"Copyright \u00A9 2023 Vornware, Inc.");
    // An object other than the writer gets the general name.
    EXPECT_EQ(OpenPage(CLSID_DICOMWrtAboutPage, &graph.Builder()).Text(IDC_ABOUT_COMPONENT),
              L"VORN Multimedia Component");
}

TEST_F(AboutPage, OnlyAWholeClickOnTheLinkOpensIt)
{
    const OpenPage page(CLSID_DICOMWrtAboutPage, writer.Get());
    const ULONG_PTR classCursor = GetClassLongPtrW(page.Item(IDC_ABOUT_LINK), GCLP_HCURSOR);
    // A press on the link released elsewhere, then a release on the link without a press: neither
    // counts as a click.
    page.Point(IDC_ABOUT_LINK, WM_LBUTTONDOWN);
    page.Point(0, WM_LBUTTONUP);
    page.Point(IDC_ABOUT_LINK, WM_LBUTTONUP);
    EXPECT_THAT(spy.opened, IsEmpty());

    page.Point(IDC_ABOUT_LINK, WM_LBUTTONDOWN);
    page.Point(IDC_ABOUT_LINK, WM_LBUTTONUP);
    EXPECT_THAT(spy.opened, ElementsAre(L"https://maker.example/?utm_source=vxmm&utm_medium=about_dialog"
                                        L"&utm_campaign=VORN-DICOM-Writer-Filter&origin=VORN-DICOM-Writer-Filter"));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    // The hand must not be set on the window class, which other controls share.
    EXPECT_EQ(GetClassLongPtrW(page.Item(IDC_ABOUT_LINK), GCLP_HCURSOR), classCursor);
}

TEST_F(AboutPage, AnyNameGivesASoundAddress)
{
    EXPECT_THAT(BuildAboutLinkUrl(L"a&b=\"c\" [1]"), EndsWith(L"&origin=a%26b%3D%22c%22-(1)"));
    // An escape such as %23 has three characters, so three starting lengths put the cut at each
    // place within one. The address must still end in a whole escape.
    for (const std::wstring start : {L"", L"a", L"aa"})
        EXPECT_THAT(BuildAboutLinkUrl(start + std::wstring(1000, L'#')), AllOf(SizeIs(Lt(260u)), EndsWith(L"%23")));
}

} // namespace
} // namespace vorn::test
