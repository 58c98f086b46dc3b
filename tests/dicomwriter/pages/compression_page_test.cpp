/*
 * Drives the compression page as a user would and checks what reaches the writer, the registry and
 * the recorded file. The fixture is itself a session, so a test can open a page on its writer,
 * change controls, apply, and then read the codec options back or record a clip with them. Other
 * tests change the input or the state of the graph and let the page tick, which is when it brings
 * its controls up to date. The last test works on the choice of format alone, without a window.
 */
#include "common/registry/registry.h"
#include "dicomwriter/pages/compression_choice.h"
#include "dicomwriter/resources/page_ids.h"
#include "tests/dicomwriter/pages/open_page.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/system_spy.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <windowsx.h>

namespace vorn::test {
namespace {

using namespace testing;

class CompressionPage : public Test, public Session {
protected:
    OpenPage Open() const { return {CLSID_DICOMWrtCompressionPage, writer.Get()}; }

    // Format, quality and flags in that order, read from the writer and not from the page, so a
    // test sees what applying really changed.
    std::array<long, 3> Codec() const
    {
        std::array<long, 3> values{};
        const auto options = writer.As<IMQZREncoderOption>();
        options->get_Format(&values[0]);
        options->get_QFactor(&values[1]);
        options->get_Flags(&values[2]);
        return values;
    }
};

TEST_F(CompressionPage, WhatIsAppliedIsFoundInTheFile)
{
    const struct {
        const wchar_t* format;
        // Null for the lossless formats, where no quality is typed.
        const wchar_t* quality;
        const char* syntax;
    } kRows[] = {
        {L"JPEG 4:2:2", L"2", "1.2.840.10008.1.2.4.50"},
        {L"JPEG 4:2:2", L"200", "1.2.840.10008.1.2.4.50"},
        {L"JPEG2000", L"10", "1.2.840.10008.1.2.4.91"},
        {L"Lossless JPEG2000", nullptr, "1.2.840.10008.1.2.4.90"},
        {L"Lossless JPEG", nullptr, "1.2.840.10008.1.2.4.70"},
    };
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Feed(clip.type, clip.Samples());
    std::vector<double> sizes;
    for (const auto& row : kRows) {
        {
            const OpenPage page = Open();
            page.Choose(IDC_FORMAT, row.format);
            if (row.quality)
                page.Type(IDC_QUALITY, row.quality);
            // The page is closed at the end of this block, before the recording, so the file shows
            // what the writer kept.
            EXPECT_TRUE(page.OffersApply());
            ASSERT_EQ(page->Apply(), S_OK);
        }
        const DicomFile file = Record();
        EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
        EXPECT_EQ(Open().Text(IDC_FORMAT), row.format);
        // The size of the first stored frame as a share of the raw one. For JPEG a higher number
        // means a smaller file, so quality 2 must give over three times the size of 200. For JPEG
        // 2000 the number is the ratio itself: 10 leaves about 0.1.
        sizes.push_back(double(file.Fragments().at(0).size()) / clip.frames[0].size());
    }
    EXPECT_GT(sizes[0], 3 * sizes[1]);
    EXPECT_THAT(sizes[2], AllOf(Gt(0.08), Lt(0.11))) << "for JPEG 2000 the quality is the ratio";

    const OpenPage page = Open();
    // This turns compression off, which takes format and quality out of use and records as
    // Explicit VR Little Endian without compression.
    page.Click(IDC_ENABLE);
    EXPECT_THAT(page.Usable(), ElementsAre(IDC_ENABLE, IDC_FLIP_YUV));
    page->Apply();
    EXPECT_EQ(Record()[tag::TransferSyntaxUid], "1.2.840.10008.1.2.1");
}

TEST_F(CompressionPage, AQualityOfOneIsRefused)
{
    SetCodec(MQZR_FORMAT_JPEG422, 30);
    OpenPage page = Open();
    EXPECT_FALSE(page.OffersApply());
    // Just below the range of 2 to 255, just above it, and no number at all.
    for (const wchar_t* refused : {L"1", L"256", L""}) {
        page.Type(IDC_QUALITY, refused);
        // The focus is moved away first, so finding it on the quality afterwards shows that the
        // refusal put it there.
        SetFocus(page.Item(IDC_FORMAT));
        EXPECT_EQ(page->Apply(), S_FALSE);
        EXPECT_EQ(GetFocus(), page.Item(IDC_QUALITY));
    }
    page.Leave();
    EXPECT_EQ(page->Apply(), S_FALSE);
    // S_OK means dirty: the refused change is still waiting, while the writer keeps its quality of
    // 30.
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_THAT(Codec(), ElementsAre(MQZR_FORMAT_JPEG422, 30, 0));

    page.Enter();
    // A new format brings its own starting quality, which replaces the refused text.
    page.Choose(IDC_FORMAT, L"JPEG 4:1:1");
    EXPECT_EQ(page.Text(IDC_QUALITY), L"127");
}

TEST_F(CompressionPage, TheTrackbarAndTheNumberAgreeAndApplyingSaves)
{
    SetCodec(MQZR_FORMAT_JPEG444, 30);
    OpenPage page = Open();
    page.Type(IDC_QUALITY, L"99");
    EXPECT_EQ(SendMessageW(page.Item(IDC_QUALITY_BAR), TBM_GETPOS, 0, 0), 99);
    page.Press(IDC_QUALITY_BAR, VK_END);
    EXPECT_EQ(page.Text(IDC_QUALITY), L"255");
    page.Click(IDC_FLIP_YUV);

    // Applying must work from the page's stored choice, as it has been left by then.
    page.Leave();
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_THAT(Codec(), ElementsAre(MQZR_FORMAT_JPEG444, 255, MQZR_FLAG_SET_BY_PAGE | MQZR_FLAG_FLIP_YUV));
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"QFactor", 0), 255u);
}

TEST_F(CompressionPage, LosslessSetByAnApplicationStaysLossless)
{
    properties->put_CompressionFormat(COMP_LOSSLESSJPEG);
    const OpenPage page = Open();
    EXPECT_EQ(page.Text(IDC_FORMAT), L"Lossless JPEG");
    page.Click(IDC_FLIP_YUV);
    page->Apply();
    // Lossless JPEG is held as format 4:4:4 with quality 0, so a page that wrote some other
    // quality would make the recording lossy. The flags are left open, since the click changed
    // them.
    EXPECT_THAT(Codec(), ElementsAre(MQZR_FORMAT_JPEG444, 0, _));
    int compression = COMP_UNCOMPRESSED;
    EXPECT_EQ(properties->get_CompressionFormat(&compression), S_OK);
    EXPECT_EQ(compression, COMP_LOSSLESSJPEG);
}

// What the page cannot show as it is stored, it puts back as it was: a format at QFactor 0 shows the least
// compression, or lossless coding where the format has it.
TEST_F(CompressionPage, APageAppliedUnchangedChangesNothing)
{
    const struct {
        long format;
        long quality;
        const wchar_t* shown;
        const char* syntax;
    } kRows[] = {
        {MQZR_FORMAT_JPEG444, 0, L"Lossless JPEG", "1.2.840.10008.1.2.4.70"},
        {MQZR_FORMAT_JPEG444, 25, L"JPEG 4:4:4", "1.2.840.10008.1.2.4.50"},
        {MQZR_FORMAT_JPEG411, 0, L"JPEG 4:1:1", "1.2.840.10008.1.2.4.50"},
        {MQZR_FORMAT_JPEG411, 25, L"JPEG 4:1:1", "1.2.840.10008.1.2.4.50"},
        {MQZR_FORMAT_JPEG422, 0, L"JPEG 4:2:2", "1.2.840.10008.1.2.4.50"},
        {MQZR_FORMAT_JPEG422, 25, L"JPEG 4:2:2", "1.2.840.10008.1.2.4.50"},
        {MQZR_FORMAT_JPEG2000, 0, L"Lossless JPEG2000", "1.2.840.10008.1.2.4.90"},
        {MQZR_FORMAT_JPEG2000, 25, L"JPEG2000", "1.2.840.10008.1.2.4.91"},
    };
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Feed(clip.type, clip.Samples());
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.shown);
        SetCodec(row.format, row.quality);
        const Bytes before = Record().Fragments().at(0);
        // Set again so that the page opens on the values of the row and not on what the recording
        // left.
        SetCodec(row.format, row.quality); // a run may have said what it did instead
        {
            const OpenPage page = Open();
            EXPECT_EQ(page.Text(IDC_FORMAT), row.shown);
            // Only a page that is dirty applies.
            page.Click(IDC_FLIP_YUV);
            // The second click restores the setting, so the page is dirty although its choices are
            // unchanged.
            page.Click(IDC_FLIP_YUV);
            ASSERT_EQ(page->Apply(), S_OK);
        }
        // The mark of the page is the one difference allowed; the recorded frame must match the
        // earlier one byte for byte.
        EXPECT_THAT(Codec(), ElementsAre(row.format, row.quality, MQZR_FLAG_SET_BY_PAGE));
        const DicomFile file = Record();
        EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
        EXPECT_EQ(file.Fragments().at(0), before);
    }
}

TEST_F(CompressionPage, OffersWhatTheInputAllows)
{
    const std::pair<Input, std::vector<int>> kRows[] = {
        {Input::Grey8, {IDC_ENABLE, IDC_FLIP_YUV}},
        {Input::Yuy2, {IDC_FORMAT, IDC_QUALITY_BAR, IDC_QUALITY, IDC_FLIP_YUV}},
        {Input::Jpeg, {}},
    };
    for (const auto& [input, usable] : kRows) {
        Take take;
        // Compression is switched off before the input is known. Grey input can stay so, and
        // offers no format until it is switched on; YUY2 has no such choice, so the page shows
        // compression on and leaves that box unusable. JPEG input leaves nothing to choose.
        take.SetCodec(MQZR_FORMAT_JPEG422, 30, MQZR_FLAG_DISABLED);
        take.Feed(MakeClip(input).type);
        const OpenPage page(CLSID_DICOMWrtCompressionPage, take.writer.Get());
        page.Tick();
        EXPECT_EQ(page.Usable(), usable);
        EXPECT_EQ(Button_GetCheck(page.Item(IDC_ENABLE)), input == Input::Yuy2 ? BST_CHECKED : BST_UNCHECKED)
            << "without the choice of no compression, it is on";
    }
}

TEST_F(CompressionPage, ARunningGraphDisablesTheControls)
{
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Feed(clip.type, clip.Samples(), Ending::StayOpen);
    const OpenPage page = Open();
    ASSERT_EQ(graph.Run(), S_OK);
    page.Tick();
    EXPECT_THAT(page.Usable(), IsEmpty());
    graph.Stop();
    page.Tick();
    EXPECT_THAT(page.Usable(), ElementsAre(IDC_ENABLE, IDC_FORMAT, IDC_FLIP_YUV)) << "no quality without compression";
}

TEST_F(CompressionPage, AStreamSwitchesTheFace)
{
    const OpenPage page = Open();
    // The page is already open when the stream is connected, so it has to change its controls on
    // the tick.
    Feed(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT));
    page.Tick();
    EXPECT_THAT(page.Usable(), ElementsAre(IDC_COMPATIBILITY));
    EXPECT_FALSE(page.OffersApply());
    page.Choose(IDC_COMPATIBILITY, L"Stop graph");
    EXPECT_EQ(page->Apply(), S_OK);

    // Starts at another value than the one expected, so a failed read cannot pass.
    auto option = MPEG2DICOMCOMP_FORCE;
    CreateWriter().As<IVXDicWrt>()->get_MPEG2DicomCompatibilityOption(&option);
    EXPECT_EQ(option, MPEG2DICOMCOMP_STOPGRAPH) << "a new writer starts from it";
}

TEST_F(CompressionPage, SettingsThatCannotBeSavedGiveAWarning)
{
    UniqueKey deleted;
    // The handle stays open while its key is deleted, and Windows refuses writes through such a
    // handle. With the current user's root redirected to it, saving fails.
    CreateKey(HKEY_CURRENT_USER, L"Deleted", KEY_ALL_ACCESS, deleted);
    RegDeleteKeyHr(HKEY_CURRENT_USER, L"Deleted");
    RegOverridePredefKey(HKEY_CURRENT_USER, deleted.Get());

    SystemSpy spy;
    const OpenPage page = Open();
    page.Click(IDC_FLIP_YUV);
    // Applying still succeeds, because the writer took the settings; the failed saving is told by
    // a single warning.
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_THAT(spy.boxes, ElementsAre(FieldsAre(L"Warning: Error saving settings to the registry",
                                                 L"VORN DICOM Writer Filter (2.0)", UINT(MB_ICONEXCLAMATION))));
}

// A format that the mask allows is kept, otherwise one that it does allow takes its place: 23
// becomes 5 under 0x0B and 10 under 0x0A, while 0 stays 0 under 0x20. Where the mask leaves
// nothing to choose, the result is -1. The quality of 30 is kept, except that lossless JPEG sets
// it to 0.
TEST(CompressionChoice, AFormatIsResolvedFromTheMask)
{
    const std::array<long, 3> kRows[] = {
        // format, mask, resolved format
        {21, 0x0F, 21}, {164, 0x0F, 23}, {23, 0x0B, 5}, {23, 0x0A, 10},
        {0, 0x22, 21},  {0, 0x20, 0},    {0, 0x10, -1}, {23, 0xF0, -1},
    };
    for (const auto& [format, mask, resolved] : kRows) {
        CompressionChoice choice{format, 30};
        choice.ResolveFormat(mask);
        EXPECT_EQ(choice.format, resolved) << format << " with " << mask;
        EXPECT_EQ(choice.quality, resolved == MQZR_FORMAT_LOSSLESS_JPEG ? 0 : 30);
    }
}

} // namespace
} // namespace vorn::test
