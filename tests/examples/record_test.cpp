// record.exe, run as a user runs it.
#include "dicomwriter/resources/page_ids.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/examples/clips.h"
#include "trace/system/retry.h"

#include <gmock/gmock.h>
#include <prsht.h>

#include <future>

namespace vorn::test {
namespace {

using testing::HasSubstr;

// Runs the program through Wine in a scratch folder of its own, so relative file names in the
// arguments mean files there.
class Example : public testing::Test {
protected:
    Example() { InstallWriter(); }

    // In the scratch folder, with the output of `feeder` as its standard input.
    Outcome Record(const std::string& arguments, const char* feeder = "true") const
    {
        // The arguments are shell text, so a name with a space needs its own quotes. The status of
        // a pipeline is that of its last command, here the program, whatever the feeder returns.
        // The default feeder, `true`, writes nothing, so standard input ends at once.
        return TryTool({"cd", scratch.Folder(), "&&", feeder, "| wine", Path(VORN_DIST_DIR "/record.exe"), arguments});
    }

    // For runs that must succeed. `name` has to agree with any --output among the arguments. A
    // failed run is reported with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    DicomFile Recorded(const std::string& arguments, const char* name = "recording.dcm") const
    {
        const Outcome outcome = Record(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return DicomFile(scratch / name);
    }

    // Members are built before the constructor's body runs, so the apartment is there when
    // InstallWriter is called.
    ComApartment apartment;
    Scratch scratch;
};

TEST_F(Example, RecordsAnAviFileExactly)
{
    // A row of 162 pixels takes 486 bytes and is padded to 488 in an AVI file, so a reader that
    // ignores the padding would skew the picture. At 20 frames a second a frame lasts 1000 / 20 =
    // 50 ms.
    const Path video = MakeVideo(scratch / "clip.avi", "-s 162x121 -r 20 -c:v rawvideo -pix_fmt bgr24");
    const Outcome outcome = Record("clip.avi --output 'né ici.dcm'");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_THAT(outcome.output, testing::AllOf(HasSubstr("Wrote né ici.dcm"), HasSubstr("7 frames of 162 x 121")));

    const DicomFile file(scratch / L"né ici.dcm");
    EXPECT_EQ(file[tag::FrameTime], "50");
    ExpectFramesOf(video, file.Frames());
}

TEST_F(Example, CompressesTheTestPictureAsAsked)
{
    const std::vector plain = Recorded("--frames 2").Frames();
    ASSERT_EQ(plain.size(), 2u);
    // The two frames must differ; otherwise the comparisons of frame 1 below could not tell it
    // from a repeated frame 0.
    EXPECT_LT(Psnr(plain[0], plain[1]), kExact);

    // Each options text follows --compression, so it may bring further arguments along. The upper
    // bound matters too: it shows that a lossy choice did lose something. Where both bounds are
    // kExact, the frame must come back unchanged.
    const struct {
        std::string options;
        const char* syntax;
        double leastDb;
        double mostDb;
    } cases[] = {
        {"jpeg", "1.2.840.10008.1.2.4.50", 30, 50},
        {"jpeg444 --quality 2", "1.2.840.10008.1.2.4.50", 45, 99},
        {"lossless-jpeg", "1.2.840.10008.1.2.4.70", kExact, kExact},
        {"jpeg2000 --quality 200", "1.2.840.10008.1.2.4.91", 30, 60},
        {"lossless-jpeg2000", "1.2.840.10008.1.2.4.90", kExact, kExact},
        {"jpeg --flags 1", "1.2.840.10008.1.2.1", kExact, kExact},
    };
    for (const auto& [options, syntax, leastDb, mostDb] : cases) {
        SCOPED_TRACE(options);
        const DicomFile file = Recorded("--frames 2 --compression " + options);
        EXPECT_EQ(file[tag::TransferSyntaxUid], syntax);
        const Decoder decoder = options.find("2000") != std::string::npos ? Decoder::Gdcm : Decoder::Dcmtk;
        // The reference comes from an earlier run, so this relies on the test picture being the
        // same each time.
        const double db = Psnr(plain[1], file.Frames(decoder).at(1));
        EXPECT_THAT(db, testing::AllOf(testing::Ge(leastDb), testing::Le(mostDb)));
    }
}

TEST_F(Example, TakesTheClassFromTheOptionOrTheTemplate)
{
    constexpr char kUltrasound[] = "1.2.840.10008.5.1.4.1.1.3.1";
    EXPECT_EQ(Recorded("--frames 1 --class us --output first.dcm", "first.dcm")[tag::SopClassUid], kUltrasound);
    // Without -nb, dcmodify would leave a backup beside the file.
    RunTool({"dcmodify -nb -i PatientName=Roe^Jane", scratch / "first.dcm"});

    // No --class here, so the ultrasound class can only come from the template.
    const DicomFile second = Recorded("--frames 1 --template first.dcm");
    EXPECT_EQ(second[tag::SopClassUid], kUltrasound);
    EXPECT_EQ(second[tag::PatientName], "Roe^Jane");
}

// The example's property frame, once it is up. Other tests may show frames of their own meanwhile.
HWND ExamplesFrame()
{
    constexpr DWORD kPatienceMs = 60'000;
    HWND frame = nullptr;
    // When the time runs out, the last search has ended with `frame` null, and that is what the
    // caller gets.
    RetryFor(kPatienceMs, [&] {
        // Each search goes on behind the window found before; starting from null begins at the
        // first one, and null also ends the loop.
        for (frame = nullptr; (frame = FindWindowExW(nullptr, frame, WC_DIALOG, nullptr));) {
            DWORD process = 0;
            GetWindowThreadProcessId(frame, &process);
            wchar_t title[64] = L"";
            GetWindowTextW(frame, title, std::size(title));
            // Windows of this process belong to the tests themselves. A frame counts as up only
            // when it is visible and has a current page, since the caller goes straight to that
            // page.
            if (process != GetCurrentProcessId() &&
                std::wstring_view(title).find(L"VORN DICOM Writer") != std::wstring_view::npos &&
                IsWindowVisible(frame) && PropSheet_GetCurrentPageHwnd(frame))
                return true;
        }
        Sleep(50);
        return false;
    });
    return frame;
}

TEST_F(Example, ShowsThePagesBeforeItRecordsAndUsesWhatTheyApply)
{
    ASSERT_EQ(Record("--frames 1 --class xa --output first.dcm").status, 0);
    RunTool({"dcmodify -nb -i PatientName=Page^Applied", scratch / "first.dcm"});

    // The frame is modal, and the program waits for the user.
    std::future<Outcome> recording = std::async(std::launch::async, [&] {
        // The timeout ends the program if nobody presses OK. Without it a failed assertion below
        // would hang, because the future's destructor waits for the task to finish.
        return TryTool({"cd", scratch.Folder(), "&& timeout 120 wine", Path(VORN_DIST_DIR "/record.exe"),
                        "--frames 1 --properties"});
    });
    const HWND frame = ExamplesFrame();
    ASSERT_TRUE(frame) << "no property frame";
    // The sheet's page is only a host; the writer's own page is its first child window.
    const HWND page = GetTopWindow(PropSheet_GetCurrentPageHwnd(frame));
    const HWND name = GetDlgItem(page, IDC_TEMPLATE);
    ASSERT_TRUE(name) << "the writer's page comes first";
    // Selects the whole text, so that the first character typed replaces what was there.
    SendMessageW(name, EM_SETSEL, 0, -1);
    for (const wchar_t character : (scratch / "first.dcm").wstring())
        SendMessageW(name, WM_CHAR, character, 0);
    // The characters were sent, so they have all been handled by now. OK is posted instead, so the
    // test need not wait while the frame closes.
    PostMessageW(frame, WM_COMMAND, IDOK, 0);

    const Outcome outcome = recording.get();
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const DicomFile file(scratch / "recording.dcm");
    EXPECT_EQ(file[tag::PatientName], "Page^Applied");
    // The command line names no class, so this one too must come from the template chosen on the
    // page.
    EXPECT_EQ(file[tag::SopClassUid], "1.2.840.10008.5.1.4.1.1.12.1");
}

TEST_F(Example, StoresAStreamThatDicomDoesNotAllowOnlyWhenTold)
{
    MakeVideo(scratch / "clip.ts", "-s 320x240 -pix_fmt yuv420p -c:v libx264 -profile:v baseline");
    const Outcome refused = Record("clip.ts --compatibility stop");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr("DICOM does not allow this stream"));

    const DicomFile file = Recorded("clip.ts --compatibility ignore --class endoscopic");
    EXPECT_EQ(file[tag::SopClassUid], "1.2.840.10008.5.1.4.1.1.77.1.1.1");
    // The stream must be stored byte for byte. Transport packets have 188 bytes, so the length is
    // even and no padding byte is needed.
    EXPECT_EQ(file.Fragments().at(0), ReadBytes(scratch / "clip.ts"));
}

TEST_F(Example, AStreamTakesItsPatientFromAnyTemplate)
{
    // Big endian, and with pixel data of its own that the stream replaces.
    std::filesystem::copy_file("/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small_bigendian.dcm",
                               scratch / "mr.dcm");
    MakeVideo(scratch / "clip.ts", "-s 320x240 -pix_fmt yuv420p -c:v libx264 -profile:v baseline");
    const DicomFile file = Recorded("clip.ts --compatibility ignore --template mr.dcm");
    EXPECT_EQ(file[tag::PatientName], "CompressedSamples^MR1");
    // The transfer syntax has to describe the stream, not the big endian template.
    EXPECT_EQ(file[tag::TransferSyntaxUid], "1.2.840.10008.1.2.4.102");
    EXPECT_EQ(file.Fragments().at(0), ReadBytes(scratch / "clip.ts"));
}

TEST_F(Example, SavesWhatCameBeforeABrokenFrame)
{
    MakeVideo(scratch / "frames", "-s 64x48 -c:v bmp -f image2pipe");
    // Only the last of the seven bitmaps loses its final 100 bytes, so six whole frames come
    // before the damage. The run fails, yet those six must be in the file.
    const Outcome outcome = Record("-", "head -c -100 frames");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.output, HasSubstr("damaged or cut short"));
    EXPECT_EQ(std::ssize(DicomFile(scratch / "recording.dcm").Frames()), kClipFrames - 1);
}

TEST_F(Example, ShowsProgressWhileTheInputIsSlow)
{
    MakeVideo(scratch / "frames", "-s 64x48 -c:v bmp -f image2pipe");
    // The sleep keeps the pipe open after the last frame, so the program is left waiting for input
    // while it should show its progress.
    const Outcome outcome = Record("-", "(cat frames; sleep 3)");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("Recording: " + std::to_string(kClipFrames) + " frames of 64 x 48"));
}

TEST_F(Example, SaysWhatIsWrongAndWaitsForNobody)
{
    // A DICOM file has its mark "DICM" at offset 128. With 200 bytes the file reaches beyond that,
    // so it must be refused for what it holds, not for its length.
    WriteText(scratch / "notes.txt", std::string(200, 'x'));
    // "./notes.txt" is another spelling of the input's name, so comparing the two names as text
    // would miss that they are one file.
    const std::pair<const char*, const char*> cases[] = {
        {"--speed 3", "Unknown argument --speed"},
        {"--compression jpeg --quality 1", "--quality cannot be 1"},
        {"--compression lossless-jpeg --quality 9", "needs a lossy"},
        {"--class endoscopic", "does not suit the input"},
        {"missing.avi", "Cannot open missing.avi"},
        {"notes.txt", "as an AVI file"},
        {"notes.txt --output ./notes.txt", "would replace the input"},
        {"--template notes.txt", "it is not a DICOM file"},
        {"--output missing/out.dcm", "Invalid file path"},
    };
    for (const auto& [arguments, complaint] : cases) {
        const Outcome outcome = Record(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_THAT(outcome.output, HasSubstr(complaint));
    }
    EXPECT_THAT(Record("--help").output, HasSubstr("--compatibility NAME"));
}

} // namespace
} // namespace vorn::test
