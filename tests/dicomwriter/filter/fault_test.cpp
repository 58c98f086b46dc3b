// What goes wrong around a recording is reported, and costs neither the frames taken so far nor an existing file.
#include "common/system/handles.h"
#include "dicomwriter/filter/writer.h"
#include "dshow/com_memory.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/full_disk.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>
#include <uuids.h>

namespace vorn::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

class Faults : public testing::Test {
protected:
    std::vector<std::wstring> Boxes() const
    {
        std::vector<std::wstring> texts;
        for (const SystemSpy::Box& box : spy.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // The graph is running, and the writer has the whole clip.
    void RecordWithoutStopping()
    {
        TestSource& source = session.Feed(clip.type, clip.Samples(), Ending::StayOpen);
        Check(session.graph.Run());
        Check(source.WaitUntilPushed());
    }

    void ExpectClipIn(const Path& path) const
    {
        const std::vector<Image> frames = DicomFile(path).Frames();
        ASSERT_EQ(frames.size(), clip.pictures.size());
        EXPECT_EQ(Psnr(clip.pictures.back(), frames.back()), kExact);
    }

    Path OutputName() const
    {
        TaskMemory<wchar_t> name;
        Check(session.writer.As<IFileSinkFilter>()->GetCurFile(&name, nullptr));
        return name.Get();
    }

    void SetOutput(const Path& path) const { Check(session.properties->put_OutputFileName(path.wstring().data())); }

    // Puts an earlier recording where the output goes.
    Bytes MakeEarlierOutput()
    {
        Take take;
        take.Feed(clip.type, Timed({clip.frames[0]}));
        Check(take.graph.RunToEnd());
        std::filesystem::copy_file(take.output, session.output);
        return ReadBytes(session.output);
    }

    UniqueHandle LockOutput() const
    {
        return UniqueHandle(
            CreateFileW(session.output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    SystemSpy spy;
    Session session{Writer::Linked};
};

TEST_F(Faults, AShortSampleEndsTheRecordingAndTheFramesBeforeItAreSaved)
{
    std::vector<Bytes> frames = clip.frames;
    frames.emplace_back(frames[0].size() - 1);
    frames.push_back(frames[0]);
    session.Feed(clip.type, Timed(frames));

    EXPECT_EQ(session.graph.RunToEnd(), VFW_E_BUFFER_UNDERFLOW);
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VFW_E_BUFFER_UNDERFLOW));
    ExpectClipIn(session.output);
}

TEST_F(Faults, AStartThatCannotWorkFailsAndLeavesTheOutputAlone)
{
    const Bytes earlier = MakeEarlierOutput();
    EXPECT_EQ(session.writer->Pause(), VFW_E_NOT_CONNECTED);

    session.Feed(clip.type, clip.Samples());
    session.SetCodec(MQZR_FORMAT_JPEG422, 1);
    EXPECT_EQ(session.writer->Pause(), -2);
    EXPECT_THAT(Boxes(), ElementsAre(L"Error starting the stream", L"Error starting the stream"));

    const Path corrupt = session.scratch / "corrupt.dcm";
    WriteBytes(corrupt, std::span(earlier).first(500));
    session.SetCodec(MQZR_FORMAT_UNCOMPRESSED, 0);
    session.SetTemplate(corrupt);
    EXPECT_EQ(session.writer->Pause(), E_FAIL);
    EXPECT_EQ(session.writer->Stop(), S_OK);
    EXPECT_EQ(ReadBytes(session.output), earlier);

    WriteBytes(corrupt, {});
    EXPECT_EQ(session.Record()[tag::PatientName], "Anonymous");
    EXPECT_EQ(Boxes().back(), L"The input template DICOM file is corrupted");
}

TEST_F(Faults, WithoutAUsableOutputATemporaryFileIsOffered)
{
    SetEnvironmentVariableW(L"TMP", session.scratch.Folder().c_str());
    session.Feed(clip.type, clip.Samples());
    SetOutput(session.scratch.Folder());
    spy.answer = IDNO;
    EXPECT_EQ(session.writer->Pause(), E_FAIL);
    EXPECT_THAT(session.Files(), IsEmpty());

    SetOutput("");
    spy.answer = IDYES;
    EXPECT_EQ(session.graph.RunToEnd(), S_OK);
    const std::wstring question = L".\nDo you want to use the following temp file instead:\n";
    EXPECT_THAT(Boxes(), ElementsAre(StartsWith(L"Invalid file path" + question),
                                     L"No output file assigned" + question + OutputName().wstring()));
    EXPECT_THAT(session.Files(), ElementsAre(testing::EndsWith(".DIC")));
    ExpectClipIn(OutputName());
}

TEST_F(Faults, WhenTheFolderVanishesTheUserCanSaveElsewhere)
{
    SetEnvironmentVariableW(L"TMP", session.scratch.Folder().c_str());
    {
        const Scratch stick;
        SetOutput(stick / "recording.dcm");
        RecordWithoutStopping();
    }
    spy.answer = IDYES;
    EXPECT_EQ(session.graph.Stop(), S_OK);
    EXPECT_THAT(session.graph.Errors(), IsEmpty());
    ExpectClipIn(OutputName());
}

TEST_F(Faults, AfterAFailedSaveTheApplicationCanStillHaveTheDataSet)
{
    {
        const Scratch stick;
        SetOutput(stick / "recording.dcm");
        RecordWithoutStopping();
    }
    spy.answer = IDNO;
    session.graph.Stop();
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_OPEN));
    EXPECT_THAT(spy.debugger, HasSubstr("\nVORN DICOM Writer (2.0) Error: Error Writing DICOM file"));

    LONG_PTR handle = 0;
    Check(session.properties->get_DicomDSPtr(&handle));
    CLoader().V_DicomSaveDS(reinterpret_cast<VDicomDataSet*>(handle), session.output.c_str(), V_DICOM_SAVE_AS_FILE);
    ExpectClipIn(session.output);
}

class LockedOutput : public Faults, public testing::WithParamInterface<bool> {};

TEST_P(LockedOutput, IsKeptAndSoIsTheRecording)
{
    const bool isTemplate = GetParam();
    const Bytes earlier = MakeEarlierOutput();
    if (isTemplate)
        session.SetTemplate(session.output);
    RecordWithoutStopping();
    const UniqueHandle viewer = LockOutput();
    spy.answer = IDNO;
    session.graph.Stop();

    EXPECT_THAT(session.graph.Errors(),
                ElementsAre(VXMM_E_DICOM_SAVE_FAILED + (isTemplate ? 0 : V_DICOM_ERROR_REPLACE)));
    EXPECT_EQ(ReadBytes(session.output), earlier);
    std::vector<std::string> others = session.Files();
    std::erase(others, "recording.dcm");
    ASSERT_EQ(others.size(), 1U);
    EXPECT_THAT(spy.debugger, HasSubstr(others[0]));
    ExpectClipIn(session.scratch / others[0]);
}

INSTANTIATE_TEST_SUITE_P(Template, LockedOutput, testing::Bool());

TEST_F(Faults, ADiskThatFillsWhileRecordingCostsOnlyTheFramesThatDidNotFit)
{
    const Clip large = MakeClip(Input::Rgb24BottomUp, Content::Noise, 1024, 512);
    for (const int format : {MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_JPEG2000}) {
        Take take;
        take.SetCodec(format, 0);
        take.Feed(large.type, large.Samples());
        {
            const FullDisk disk(large.frames[0].size() * 5 / 2);
            EXPECT_EQ(take.graph.RunToEnd(), E_OUTOFMEMORY);
        }
        const DicomFile file(take.output);
        EXPECT_EQ(file[tag::NumberOfFrames], "2");
        EXPECT_EQ(Psnr(large.pictures[1], file.Frames(Decoder::Gdcm).at(1)), kExact);
        EXPECT_THAT(take.graph.Errors(), ElementsAre(E_OUTOFMEMORY));
    }
}

TEST_F(Faults, ADiskThatFillsWhileSavingLeavesTheEarlierFile)
{
    const Bytes earlier = MakeEarlierOutput();
    RecordWithoutStopping();
    {
        const FullDisk disk(2 * clip.frames[0].size());
        session.graph.Stop();
    }
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_WRITE));
    EXPECT_EQ(ReadBytes(session.output), earlier);
    EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
}

TEST(MissingLibraries, FailTheStart)
{
    SystemSpy spy;
    const Scratch scratch;
    TestGraph graph;
    const PrivateRegistry noLibraryFolder({HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE});
    const auto writer = graph.Add(MakeCom<CDICOMWrt>().As<IBaseFilter>());
    Check(writer.As<IFileSinkFilter>()->SetFileName((scratch / "recording.dcm").c_str(), nullptr));
    Check(graph.Connect(*graph.Make<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24)), *writer));

    EXPECT_EQ(writer->Pause(), VXMM_E_DICOM_MODULE_MISSING);
    ASSERT_EQ(spy.boxes.size(), 1U);
    EXPECT_EQ(spy.boxes[0].text, L"One or more raster VORNSUITE modules are missing");
    EXPECT_EQ(spy.boxes[0].caption, L"VORN DICOM Writer (2.0) Error");
}

TEST_F(Faults, AnOverlongNameIsAFailure)
{
    const auto sink = session.writer.As<IFileSinkFilter>();
    EXPECT_EQ(sink->SetFileName(std::wstring(261, L'x').c_str(), nullptr),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(OutputName(), session.output);
}

} // namespace
} // namespace vorn::test
