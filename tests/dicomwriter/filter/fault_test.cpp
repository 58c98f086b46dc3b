// What goes wrong around a recording is reported, and costs neither the frames taken so far nor an existing file.
#include "dicomwriter/filter/writer.h"
#include "dshow/com_memory.h"
#include "tests/dicomwriter/streams/sample_streams.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/full_disk.h"
#include "tests/support/system_spy.h"
#include "trace/system/handles.h"

#include <gmock/gmock.h>
#include <uuids.h>

#include <atomic>
#include <future>
#include <thread>

namespace vorn::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// What a frame or a piece of a stream that the temporary folder's disk would not take reaches the graph as.
const HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);

// The system's temporary folder while it lives, where the writer keeps the frames until the save. Whatever went wrong,
// nothing may be left there once the writer has gone.
class TemporaryFolder {
public:
    // m_folder is built before this body runs, so the variable never names a folder that does not
    // exist yet.
    TemporaryFolder()
    {
        m_earlier.resize(MAX_PATH);
        // On success the call returns the length without the terminator, which trims the buffer to
        // the text. An unset variable gives 0 and so an empty string.
        m_earlier.resize(GetEnvironmentVariableW(L"TMP", m_earlier.data(), MAX_PATH));
        SetEnvironmentVariableW(L"TMP", m_folder.Folder().c_str());
    }
    // The body runs before m_folder is destroyed, so the folder can still be looked at.
    ~TemporaryFolder()
    {
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Folder()));
        // A null value removes the variable, which restores the state of a process that had none.
        SetEnvironmentVariableW(L"TMP", m_earlier.empty() ? nullptr : m_earlier.c_str());
    }
    // A copy would check the folder and restore the variable a second time.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const Path& Folder() const { return m_folder.Folder(); }

private:
    std::wstring m_earlier;
    const Scratch m_folder;
};

// Each test gets its own graph and writer, a spy that records message boxes and answers them, and
// a private temporary folder. Since a save happens in the graph's stop, tests arrange the fault
// and set spy.answer before they stop.
class Faults : public testing::Test {
protected:
    // Whatever went wrong, every writer, pin and sample of the tests has gone.
    static void TearDownTestSuite() { EXPECT_EQ(CUnknown::ObjectsActive(), 0); }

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
        // The source does not end the stream by itself, so nothing is saved until the test stops
        // the graph. That leaves room to break something between the last frame and the save.
        TestSource& source = session.Feed(clip.type, clip.Samples(), Ending::StayOpen);
        Check(session.graph.Run());
        Check(source.WaitUntilPushed());
    }

    void ExpectClipIn(const Path& path) const
    {
        const std::vector<Image> frames = DicomFile(path).Frames();
        // Must end the helper on a mismatch, as back() on an empty vector is undefined. The count
        // and an exact last picture together show that no frame was lost or added at the end.
        ASSERT_EQ(frames.size(), clip.pictures.size());
        EXPECT_EQ(Psnr(clip.pictures.back(), frames.back()), kExact);
    }

    // Asked of the writer and not taken from the session, because the writer changes its output
    // name when the user accepts a temporary file.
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
        // Recorded in a graph of its own, which leaves the fixture's writer untouched. A single
        // frame makes the result differ from the full clip that the tests record later.
        Take take;
        take.Feed(clip.type, Timed({clip.frames[0]}));
        Check(take.graph.RunToEnd());
        std::filesystem::copy_file(take.output, session.output);
        return ReadBytes(session.output);
    }

    // Shares the file for reading only: while the handle lives, the test can still read the file,
    // but nobody can write, delete or replace it.
    UniqueHandle LockOutput() const
    {
        return UniqueHandle(
            CreateFileW(session.output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    const TemporaryFolder temporary; // goes last
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    SystemSpy spy;
    // Members go in reverse order: the session releases the writer first, while the spy still
    // listens, and the temporary folder is checked after both.
    Session session{Writer::Linked};
};

TEST_F(Faults, AShortSampleEndsTheRecordingAndTheFramesBeforeItAreSaved)
{
    std::vector<Bytes> frames = clip.frames;
    // One byte short of a frame. The whole frame after it must not be recorded either, which the
    // frame count in ExpectClipIn would show.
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
    // Nothing is connected yet. The codec failure below is the second start that fails, and two
    // boxes are expected by then.
    EXPECT_EQ(session.writer->Pause(), VFW_E_NOT_CONNECTED);

    session.Feed(clip.type, clip.Samples());
    session.SetCodec(MQZR_FORMAT_JPEG422, 1);
    EXPECT_EQ(session.writer->Pause(), -2);
    EXPECT_THAT(Boxes(), ElementsAre(L"Error starting the stream", L"Error starting the stream"));

    const Path corrupt = session.scratch / "corrupt.dcm";
    // The template starts like a valid file and breaks off after 500 bytes.
    WriteBytes(corrupt, std::span(earlier).first(500));
    session.SetCodec(MQZR_FORMAT_UNCOMPRESSED, 0);
    session.SetTemplate(corrupt);
    EXPECT_EQ(session.writer->Pause(), E_FAIL);
    // Stopping after a failed start must neither fail nor save, or the earlier output would be
    // overwritten.
    EXPECT_EQ(session.writer->Stop(), S_OK);
    EXPECT_EQ(ReadBytes(session.output), earlier);

    // Unlike the cut file, an empty template does not prevent the start; the recording then
    // carries the patient name "Anonymous".
    WriteBytes(corrupt, {});
    EXPECT_EQ(session.Record()[tag::PatientName], "Anonymous");
    EXPECT_EQ(Boxes().back(), L"The input template DICOM file is corrupted");
}

TEST_F(Faults, WithoutAUsableOutputATemporaryFileIsOffered)
{
    // The offered file now lands where session.Files() lists it, and not in the fixture's folder,
    // which has to be empty at the end. The fixture still restores the variable from before the
    // test.
    SetEnvironmentVariableW(L"TMP", session.scratch.Folder().c_str());
    session.Feed(clip.type, clip.Samples());
    // A folder is not a file that can be written, which gives "Invalid file path"; the empty name
    // below gives the other message.
    SetOutput(session.scratch.Folder());
    spy.answer = IDNO;
    EXPECT_EQ(session.writer->Pause(), E_FAIL);
    EXPECT_THAT(session.Files(), IsEmpty());

    SetOutput("");
    spy.answer = IDYES;
    EXPECT_EQ(session.graph.RunToEnd(), S_OK);
    const std::wstring question = L".\nDo you want to use the following temp file instead:\n";
    // The first offer was declined and its name is not known here, so only the start is compared.
    // The second must name the very file that the writer then uses.
    EXPECT_THAT(Boxes(), ElementsAre(StartsWith(L"Invalid file path" + question),
                                     L"No output file assigned" + question + OutputName().wstring()));
    EXPECT_THAT(session.Files(), ElementsAre(testing::EndsWith(".DIC")));
    ExpectClipIn(OutputName());
}

TEST_F(Faults, WhenTheFolderVanishesTheUserCanSaveElsewhere)
{
    SetEnvironmentVariableW(L"TMP", session.scratch.Folder().c_str());
    {
        // Deleted at the closing brace, while the graph still runs with all frames taken, so the
        // folder is missing only when the save comes.
        const Scratch stick;
        SetOutput(stick / "recording.dcm");
        RecordWithoutStopping();
    }
    spy.answer = IDYES;
    EXPECT_EQ(session.graph.Stop(), S_OK);
    // A save that succeeds elsewhere is no failure for the graph.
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
    // The reported code is a base value plus the library's own error, here that the file could not
    // be opened because its folder has gone.
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_OPEN));
    EXPECT_THAT(spy.debugger, HasSubstr("\nVORN DICOM Writer (2.0) Error: Error Writing DICOM file"));

    // The property passes the data set's pointer as an integer. The data set must outlive the
    // failed save, since the library writes the file from it here; the test does not free it.
    LONG_PTR handle = 0;
    Check(session.properties->get_DicomDSPtr(&handle));
    CLoader().V_DicomSaveDS(reinterpret_cast<VDicomDataSet*>(handle), session.output.c_str(), V_DICOM_SAVE_AS_FILE);
    ExpectClipIn(session.output);
}

// The parameter tells whether the locked output is also the template of the recording.
class LockedOutput : public Faults, public testing::WithParamInterface<bool> {};

TEST_P(LockedOutput, IsKeptAndSoIsTheRecording)
{
    const bool isTemplate = GetParam();
    const Bytes earlier = MakeEarlierOutput();
    if (isTemplate)
        session.SetTemplate(session.output);
    RecordWithoutStopping();
    // Locked only after the frames are in, so the start is not affected and the save alone meets
    // the lock.
    const UniqueHandle viewer = LockOutput();
    spy.answer = IDNO;
    session.graph.Stop();

    // With the template the base code comes alone; otherwise the library's replace error is added
    // to it.
    EXPECT_THAT(session.graph.Errors(),
                ElementsAre(VXMM_E_DICOM_SAVE_FAILED + (isTemplate ? 0 : V_DICOM_ERROR_REPLACE)));
    EXPECT_EQ(ReadBytes(session.output), earlier);
    std::vector<std::string> others = session.Files();
    // What remains is the recording under another name beside the output. The debugger text must
    // mention that name, as it is how the user finds the file.
    std::erase(others, "recording.dcm");
    ASSERT_EQ(others.size(), 1U);
    EXPECT_THAT(spy.debugger, HasSubstr(others[0]));
    ExpectClipIn(session.scratch / others[0]);
}

INSTANTIATE_TEST_SUITE_P(Template, LockedOutput, testing::Bool());

TEST_F(Faults, ADiskThatFillsWhileRecordingCostsOnlyTheFramesThatDidNotFit)
{
    // A frame has 1024 * 512 * 3 = 1,572,864 bytes. Noise leaves JPEG 2000 little to remove, so
    // one limit suits both formats.
    const Clip large = MakeClip(Input::Rgb24BottomUp, Content::Noise, 1024, 512);
    for (const int format : {MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_JPEG2000}) {
        Take take;
        take.SetCodec(format, 0);
        take.Feed(large.type, large.Samples());
        {
            // Two and a half frames, 3,932,160 bytes: the first two fit and the third does not.
            const FullDisk disk(large.frames[0].size() * 5 / 2);
            EXPECT_EQ(take.graph.RunToEnd(), kDiskFull);
        }
        const DicomFile file(take.output);
        EXPECT_EQ(file[tag::NumberOfFrames], "2");
        EXPECT_EQ(Psnr(large.pictures[1], file.Frames(Decoder::Gdcm).at(1)), kExact);
        EXPECT_THAT(take.graph.Errors(), ElementsAre(kDiskFull));
        EXPECT_THAT(take.Files(), ElementsAre("recording.dcm"));
    }
}

// A stream is stored as it comes, so what fitted is kept in whole samples and nothing of the sample that did not. Space
// is found again before the stop, as when the user makes room.
TEST_F(Faults, ADiskThatFillsWhileStoringAStreamKeepsTheSamplesThatFitted)
{
    // 188 bytes is the size of a transport stream packet, so each sample of 48,128 bytes holds 256
    // whole packets.
    constexpr std::size_t kPiece = 188 * 256;
    // Noise at a very low quantiser makes the stream large enough to be cut into many samples.
    const SampleStream stream =
        MakeStream({"640x360:rate=25", "-vf noise=alls=100:allf=t -c:v libx264 -qp 1 -pix_fmt yuv420p -f mpegts"});
    const std::size_t limit = stream.bytes.size() / 2;
    Take take;
    TestSource& source = take.Feed(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT),
                                   InPieces(stream.bytes, kPiece), Ending::StayOpen);
    {
        const FullDisk disk(limit);
        Check(take.graph.Run());
        EXPECT_EQ(source.WaitUntilPushed(), kDiskFull);
    }
    Check(take.graph.Stop());
    EXPECT_THAT(take.graph.Errors(), ElementsAre(kDiskFull));

    Bytes stored;
    for (const Bytes& fragment : DicomFile(take.output).Fragments())
        stored.insert(stored.end(), fragment.begin(), fragment.end());
    // The limit is half of the stream, so between a quarter and the whole must have been stored.
    // The upper bound also keeps the comparison below inside stream.bytes.
    ASSERT_GT(stored.size(), limit / 2);
    ASSERT_LT(stored.size(), stream.bytes.size());
    // A remainder would be the part of the refused sample that still fitted on the disk.
    EXPECT_EQ(stored.size() % kPiece, 0U);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), stream.bytes.begin()));
    EXPECT_THAT(take.Files(), ElementsAre("recording.dcm"));
}

TEST_F(Faults, ADiskThatFillsWhileSavingLeavesTheEarlierFile)
{
    const Bytes earlier = MakeEarlierOutput();
    RecordWithoutStopping();
    {
        // The frames were taken before the space ran out. The clip has more than two, so a file
        // with all of them cannot be completed.
        const FullDisk disk(2 * clip.frames[0].size());
        session.graph.Stop();
    }
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_WRITE));
    EXPECT_EQ(ReadBytes(session.output), earlier);
    // The broken attempt must not stay behind beside the earlier file.
    EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
}

// With no room for any copy, the frames stay in the library's temporary file, which the user is told of, and which
// goes once a save has succeeded.
TEST_F(Faults, ADiskThatStaysFullKeepsTheOnlyCopyOfTheFramesInView)
{
    const Clip large = MakeClip(Input::Rgb24BottomUp, Content::Noise, 1024, 512);
    TestSource& source = session.Feed(large.type, large.Samples(), Ending::StayOpen);
    Check(session.graph.Run());
    Check(source.WaitUntilPushed());
    {
        // Room for a single frame, so neither the output nor a copy under another name can be
        // completed.
        const FullDisk disk(large.frames[0].size());
        session.graph.Stop();
    }
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_WRITE));
    const std::string report = "The recording's frames are kept in ";
    const std::size_t at = spy.debugger.find(report);
    ASSERT_NE(at, std::string::npos) << spy.debugger;
    // The path runs from the end of the report's phrase to the next line break.
    const Path kept = spy.debugger.substr(at + report.size(), spy.debugger.find('\n', at) - at - report.size());
    EXPECT_EQ(kept.parent_path(), temporary.Folder());
    // Larger than all raw frames together, so the file holds the whole recording and not a part of
    // it.
    EXPECT_GT(file_size(kept), large.frames[0].size() * large.frames.size());

    LONG_PTR handle = 0;
    Check(session.properties->get_DicomDSPtr(&handle));
    // There is space again, so the library can write the data set that the writer still holds.
    ASSERT_EQ(
        CLoader().V_DicomSaveDS(reinterpret_cast<VDicomDataSet*>(handle), session.output.c_str(), V_DICOM_SAVE_AS_FILE),
        V_DICOM_SUCCESS);
    EXPECT_EQ(Psnr(large.pictures.back(), DicomFile(session.output).Frames().back()), kExact);
    // The temporary folder is looked at again when the writer has gone.
}

// The source keeps sending large frames, and the stop meets one of them in the writer: being copied, or compressed.
TEST_F(Faults, AStopDuringAReceiveKeepsEachFrameThatWasTaken)
{
    const Clip large = MakeClip(Input::Rgb24BottomUp, Content::Noise, 1024, 512);
    for (const int format : {MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_LOSSLESS_JPEG, MQZR_FORMAT_JPEG2000}) {
        SCOPED_TRACE(format);
        Take take;
        take.SetCodec(format, 0);
        TestSource& source = take.Feed(large.type, {}, Ending::StayOpen);
        Check(take.graph.Run());
        std::atomic<std::size_t> taken = 0;
        // The count rises only after Push returned S_OK, so it equals the number of samples that
        // the writer accepted. The first other result ends the thread.
        auto sending = std::async(std::launch::async, [&] {
            for (;; ++taken)
                if (const HRESULT hr = source.Push({large.frames[taken % 3]}); hr != S_OK)
                    return hr;
        });
        // Waits for two frames, so that the stop falls into a running stream.
        while (taken < 2)
            std::this_thread::sleep_for(1ms);

        EXPECT_EQ(take.graph.Stop(), S_OK);
        // get() also waits for the thread to end; only then is the count final for the checks
        // below.
        EXPECT_NE(sending.get(), S_OK);
        EXPECT_THAT(take.graph.Errors(), IsEmpty());
        const DicomFile file(take.output);
        EXPECT_EQ(file[tag::NumberOfFrames], std::to_string(taken));
        // Frames repeat in threes: with 5 taken, the indices are 0, 1, 2, 0, 1, and the last one
        // is (5 - 1) % 3 = 1.
        EXPECT_EQ(Psnr(large.pictures[(taken - 1) % 3], file.Frames(Decoder::Gdcm).back()), kExact);
        EXPECT_THAT(take.Files(), ElementsAre("recording.dcm"));
    }
    EXPECT_EQ(WriterDllCanUnloadNow(), S_OK);
}

// A paused graph holds the sample in the writer's Receive. The stop lets it go without delay, and a sample that it
// lets go is recorded.
TEST_F(Faults, AStopTakesASampleHeldByAPause)
{
    TestSource& source = session.Feed(clip.type, {}, Ending::StayOpen);
    Check(session.graph.Pause());
    // Needs a thread of its own, because Push does not return while the writer holds the sample.
    auto held = std::async(std::launch::async, [&] { return source.Push({clip.frames[0]}); });
    // The timeout is the expected result: after 200 ms the sample is still held.
    EXPECT_EQ(held.wait_for(200ms), std::future_status::timeout);

    EXPECT_EQ(session.graph.Stop(), S_OK);
    // Checked before get(), which would wait without a limit if the stop had not released the
    // sample.
    ASSERT_EQ(held.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(held.get(), S_OK);
    EXPECT_THAT(session.graph.Errors(), IsEmpty());
    EXPECT_EQ(DicomFile(session.output)[tag::NumberOfFrames], "1");

    // The same graph records again. The count in ExpectClipIn shows that the single frame of the
    // first recording is not carried over.
    Check(session.graph.Run());
    for (const Bytes& frame : clip.frames)
        Check(source.Push({frame}));
    Check(session.graph.Stop());
    ExpectClipIn(session.output);
}

// Through the registered filter, as an application meets it: each cause of a lost recording is told once.
TEST(RegisteredWriter, ReportsAShortSampleAndThenTheSaveThatFailed)
{
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Session session;
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(session.output, earlier);
    std::vector<Bytes> frames = clip.frames;
    frames.emplace_back(frames[0].size() - 1);
    TestSource& source = session.Feed(clip.type, Timed(frames), Ending::StayOpen);
    Check(session.graph.Run());
    EXPECT_EQ(source.WaitUntilPushed(), VFW_E_BUFFER_UNDERFLOW);
    // The pause adds no error of its own: the list below has just the short sample and the failed
    // save.
    Check(session.graph.Pause());
    {
        const UniqueHandle viewer(
            CreateFileW(session.output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // Without the lock the save would succeed, and the checks below would fail for a
        // misleading reason.
        ASSERT_TRUE(viewer);
        Check(session.graph.Stop());
    }
    EXPECT_THAT(session.graph.Errors(),
                ElementsAre(VFW_E_BUFFER_UNDERFLOW, VXMM_E_DICOM_SAVE_FAILED + V_DICOM_ERROR_REPLACE));
    EXPECT_EQ(ReadBytes(session.output), earlier);
    std::vector<std::string> kept = session.Files();
    std::erase(kept, "recording.dcm");
    ASSERT_EQ(kept.size(), 1U);
    // The short sample is not counted: frames holds one more than clip.frames.
    EXPECT_EQ(DicomFile(session.scratch / kept[0])[tag::NumberOfFrames], std::to_string(clip.frames.size()));
}

TEST(RegisteredWriter, ReportsARunWithoutAFrameAndLeavesTheOutputAsItWas)
{
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Session session;
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(session.output, earlier);
    session.Feed(clip.type);
    // The second run shows that a run without frames leaves the writer able to start, and that
    // each run is reported once.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(session.graph.RunToEnd(), VXMM_E_DICOM_NO_FRAMES);
        EXPECT_EQ(ReadBytes(session.output), earlier);
    }
    EXPECT_THAT(session.graph.Errors(), ElementsAre(VXMM_E_DICOM_NO_FRAMES, VXMM_E_DICOM_NO_FRAMES));
    EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
}

TEST(MissingLibraries, FailTheStart)
{
    SystemSpy spy;
    const Scratch scratch;
    TestGraph graph;
    // Stands before the writer is made, so it finds no library folder in either registry root.
    // Naming the file and connecting still work; the loss shows at Pause.
    const PrivateRegistry noLibraryFolder({HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE});
    const auto writer = graph.Add(MakeCom<CDICOMWrt>().As<IBaseFilter>());
    Check(writer.As<IFileSinkFilter>()->SetFileName((scratch / "recording.dcm").c_str(), nullptr));
    Check(graph.Connect(*graph.Make<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24)), *writer));

    EXPECT_EQ(writer->Pause(), VXMM_E_DICOM_MODULE_MISSING);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Folder())); // an empty file would pass for a broken recording
    ASSERT_EQ(spy.boxes.size(), 1U);
    EXPECT_EQ(spy.boxes[0].text, L"One or more raster VORNSUITE modules are missing");
    EXPECT_EQ(spy.boxes[0].caption, L"VORN DICOM Writer (2.0) Error");
}

TEST_F(Faults, AnOverlongNameIsAFailure)
{
    const auto sink = session.writer.As<IFileSinkFilter>();
    // One character more than MAX_PATH, which is 260.
    EXPECT_EQ(sink->SetFileName(std::wstring(261, L'x').c_str(), nullptr),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
    // Neither refused call may change the name set before.
    EXPECT_EQ(OutputName(), session.output);
}

} // namespace
} // namespace vorn::test
