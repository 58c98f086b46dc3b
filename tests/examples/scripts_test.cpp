// ./record, install.cmd and uninstall.cmd.
#include "tests/dicomwriter/support/session.h"
#include "tests/examples/clips.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

// Runs the shell script that takes a video and leaves recording.dcm in the scratch folder.
class RecordScript : public testing::Test {
protected:
    Outcome Record(const Path& video, const char* options = "") const
    {
        return TryTool({"cd", scratch.Folder(), "&&", Path(VORN_SOURCE_DIR "/record"), video, options});
    }

    // Each call writes to the same recording.dcm, so finish with one result before making the
    // next.
    DicomFile Recorded(const Path& video, const char* options = "") const
    {
        const Outcome outcome = Record(video, options);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return DicomFile(scratch / "recording.dcm");
    }

    Scratch scratch;
};

TEST_F(RecordScript, DecodesWhatFfmpegReads)
{
    // The space and the apostrophe in the name test the script's quoting. A frame at 30000/1001 a
    // second lasts 33.37 ms, which is stored as 33.
    const Path colour = MakeVideo(scratch / "a clip's.mp4", "-s 162x122 -r 30000/1001 -pix_fmt yuv420p");
    const DicomFile file = Recorded(colour);
    EXPECT_EQ(file[tag::FrameTime], "33");
    ExpectFramesOf(colour, file.Frames());

    // Grey has no halved colour planes, so both sides can be odd.
    const Path grey = MakeVideo(scratch / "grey.mkv", "-s 161x121 -c:v ffv1 -pix_fmt gray");
    ExpectFramesOf(grey, Recorded(grey).Frames(), "pgm");

    WriteText(scratch / "notes.mp4", "not a video");
    const Outcome outcome = Record(scratch / "notes.mp4");
    EXPECT_NE(outcome.status, 0);
    EXPECT_THAT(outcome.output, testing::HasSubstr("no video"));
}

TEST_F(RecordScript, PassesStreamsThroughUnlessAskedToCompress)
{
    const Path program = MakeVideo(scratch / "clip.mpg", "-s 720x576 -pix_fmt yuv420p -c:v mpeg2video -f vob");
    const Path transport = MakeVideo(scratch / "clip.ts", "-s 640x360 -pix_fmt yuv420p -c:v libx264 -level 4.1");
    for (const Path& stream : {program, transport}) {
        const DicomFile file = Recorded(stream);
        EXPECT_EQ(file[tag::NumberOfFrames], std::to_string(kClipFrames));
        // Equal bytes show that the stream was stored as it is, not decoded and compressed again.
        EXPECT_EQ(file.Fragments().at(0), ReadBytes(stream));
    }
    EXPECT_EQ(Recorded(transport, "--compression none")[tag::TransferSyntaxUid], "1.2.840.10008.1.2.1");
}

// Works on a copy of the built files, in a folder whose name has spaces and parentheses, which cmd
// treats specially. The registry is shared by the whole Wine machine, so these tests change what
// other tests see until the destructor restores it.
class Installation : public testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"SOFTWARE\\Vornware, Inc.\\VORNSUITEPath";

    Installation()
    {
        std::filesystem::copy(VORN_DIST_DIR, folder);
        // Starts each test with no folder registered. If the key is already absent the call just
        // fails, which does no harm.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    }

    // The tests leave the writer uninstalled, so it is installed again from the real folder, for
    // whatever runs next.
    ~Installation() override { Run("install.cmd", VORN_DIST_DIR); }

    // Now and then Wine cannot start the interpreter or a program that the script runs, and says that it "could not
    // be started". Installing and uninstalling can be done again, so such a run is made once more.
    static void Run(const char* script, const Path& where)
    {
        const std::vector<Words> command{"cd", where, "&& wine cmd /c", script};
        Outcome outcome = TryTool(command);
        // Only this message earns a second run; any other failure is reported at once.
        if (outcome.status != 0 && outcome.output.find("could not be started") != std::string::npos)
            outcome = TryTool(command);
        EXPECT_EQ(outcome.status, 0) << script << " failed:\n" << outcome.output;
    }

    static std::wstring Folders()
    {
        // This text stays when the value cannot be read, so a missing key gives "(absent)". The
        // size is in bytes, not characters.
        wchar_t text[1024] = L"(absent)";
        DWORD size = sizeof text;
        RegGetValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, RRF_RT_REG_SZ, nullptr, text, &size);
        return text;
    }

    static Outcome RecordOneFrame(const Scratch& where)
    {
        return TryTool({"cd", where.Folder(), "&& wine record.exe --frames 1"});
    }

    Scratch scratch;
    // Built from `scratch`, so it must be declared after it.
    Path folder = scratch / "Program Files (test)";
};

TEST_F(Installation, ServesAProgramInAnotherFolderUntilItIsUndone)
{
    // Away from the installed files, the program can find the writer only through its
    // registration.
    std::filesystem::copy_file(folder / "record.exe", scratch / "record.exe");
    Run("install.cmd", folder);
    EXPECT_EQ(Folders(), folder.wstring());
    EXPECT_EQ(RecordOneFrame(scratch).status, 0);

    Run("uninstall.cmd", folder);
    EXPECT_EQ(Folders(), L"(absent)");
    EXPECT_THAT(RecordOneFrame(scratch).output, testing::HasSubstr("not registered"));
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(LIBID_VXDicWrtLib, 1, 0, 0, &library), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(Installation, KeepsTheFoldersOfOtherProducts)
{
    const std::wstring others = L"C:\\Suite (x64)\\bin;D:\\Tools";
    RegSetValueW(HKEY_LOCAL_MACHINE, kKey, REG_SZ, others.c_str(), 0);
    Run("install.cmd", folder);
    // The second installation must find its folder already listed and not add it again.
    Run("install.cmd", folder);
    EXPECT_EQ(Folders(), others + L';' + folder.wstring());

    Run("uninstall.cmd", folder);
    // Only the folder itself is taken out; the semicolon before it stays.
    EXPECT_EQ(Folders(), others + L';');
    // The other products' entries keep the key alive, and the destructor would add its folder to
    // them.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
}

} // namespace
} // namespace vorn::test
