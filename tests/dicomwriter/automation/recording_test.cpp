/*
 * Records short clips with the writer in a running graph and checks the resulting DICOM files,
 * both their tags and their pictures. The first test sets the writer up by property name alone and
 * feeds its first file back in as the template of its second. The other changes settings between
 * samples of one run and shows that they reach the file of the next run only.
 */
#include "tests/dicomwriter/automation/late_binding.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

constexpr char kUltrasoundClass[] = "1.2.840.10008.5.1.4.1.1.3.1";
constexpr char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";
constexpr char kLosslessJpegSyntax[] = "1.2.840.10008.1.2.4.70";

// The second run differs from the first in its output name and its template, so whatever is new in
// the second file's tags came through the template.
TEST(AutomatedRecording, AClientThatKnowsOnlyNamesSetsItUp)
{
    Session session;
    const LateBinding writer(session.writer.As<IDispatch>());
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    session.Feed(clip.type, clip.Samples());

    const Path first = session.scratch / "first.dcm";
    ASSERT_EQ(writer.Put(L"OutputFileName", Variant(first.native())), S_OK);
    ASSERT_EQ(writer.Put(L"DefaultDICOMClass", Variant(US_MULTI_FRAME_IMAGE_STORAGE)), S_OK);
    ASSERT_EQ(session.graph.RunToEnd(), S_OK);
    EXPECT_EQ(DicomFile(first)[tag::SopClassUid], kUltrasoundClass);

    const Path second = session.scratch / "second.dcm";
    // Gives the first file a patient name that the writer could not have made up, without leaving
    // a backup file beside it.
    RunTool({"dcmodify -nb -m PatientName=From^Template", first});
    ASSERT_EQ(writer.Put(L"DICOMTemplateFile", Variant(first.native())), S_OK);
    ASSERT_EQ(writer.Put(L"OutputFileName", Variant(second.native())), S_OK);
    ASSERT_EQ(session.graph.RunToEnd(), S_OK);
    const DicomFile file(second);
    EXPECT_EQ(file[tag::PatientName], "From^Template");
    // The pictures must come from the input, not from the template, which holds pictures of its
    // own.
    EXPECT_EQ(file.Frames(), clip.pictures);
}

// The settings of a run are fixed when it starts. Names and the class are refused while it lasts;
// codec settings, a reset and an import are taken but wait.
TEST(AutomatedRecording, ChangesDuringARunWaitForTheNext)
{
    Session session;
    IVXDicWrt& writer = *session.properties;
    const auto common = session.writer.As<IVQMCommon>();
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    const std::vector<Sample> samples = clip.Samples();
    // The source pushes the first sample by itself on every run and then stays open, so the test
    // can place its changes between the later samples.
    TestSource& source = session.Feed(clip.type, {samples[0]}, Ending::StayOpen);

    // Uncompressed, and into another file.
    const Path other = session.scratch / "other.dcm";
    const Bstr exported((session.scratch / "other.xml").native());
    Check(writer.put_OutputFileName(other.c_str()));
    Check(common->ExportSettings(exported.Get()));

    // Put after the export, so the exported file differs from this run in both name and codec, and
    // an import that came through too early would show in either.
    Check(writer.put_OutputFileName(session.output.c_str()));
    Check(writer.put_CompressionFormat(COMP_LOSSLESSJPEG));
    ASSERT_EQ(session.graph.Run(), S_OK);
    ASSERT_EQ(source.WaitUntilPushed(), S_OK);

    // A true VARIANT_BOOL reads as -1 in text, and 2 is State_Running.
    EXPECT_EQ(LateBinding(session.properties).Get(L"InputPinStreamingState"), L"-1");
    EXPECT_EQ(LateBinding(common).Get(L"FilterState"), L"2");
    EXPECT_EQ(writer.put_OutputFileName(other.c_str()), S_FALSE);
    EXPECT_EQ(writer.put_DICOMTemplateFile(nullptr), S_FALSE);
    EXPECT_EQ(writer.put_DefaultDICOMClass(XA_IMAGE_STORAGE), S_FALSE);

    // A sample follows each group of changes, so a change that slipped into the open file would
    // spoil one of its pictures or its transfer syntax.
    session.SetCodec(MQZR_FORMAT_JPEG411, 200, MQZR_FLAG_DISABLED);
    EXPECT_EQ(writer.ResetToDefaults(), S_OK);
    EXPECT_EQ(source.Push(samples[1]), S_OK);
    EXPECT_EQ(writer.put_CompressionFormat(COMP_UNCOMPRESSED), S_OK);
    EXPECT_EQ(common->ImportSettings(exported.Get()), S_OK);
    EXPECT_EQ(source.Push(samples[2]), S_OK);
    ASSERT_EQ(session.graph.Stop(), S_OK);

    const DicomFile file(session.output);
    EXPECT_EQ(file[tag::TransferSyntaxUid], kLosslessJpegSyntax);
    EXPECT_EQ(file.Frames(Decoder::Dcmtk), clip.pictures);

    // No setting is put between the runs. The new file name and the uncompressed syntax come from
    // the import made during the first run.
    ASSERT_EQ(session.graph.Run(), S_OK);
    ASSERT_EQ(source.WaitUntilPushed(), S_OK);
    ASSERT_EQ(session.graph.Stop(), S_OK);
    EXPECT_EQ(DicomFile(other)[tag::TransferSyntaxUid], kExplicitLittleEndian);
    EXPECT_TRUE(session.graph.Errors().empty());
}

} // namespace
} // namespace vorn::test
