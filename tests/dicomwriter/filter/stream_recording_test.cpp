// Streams that ffmpeg made, recorded through the registered DLL, as DCMTK, ffprobe and dciodvfy see the result.
#include "tests/dicomwriter/streams/sample_streams.h"
#include "tests/dicomwriter/streams/stand_ins.h"
#include "tests/dicomwriter/support/session.h"

#include <gmock/gmock.h>

#include <set>

namespace vorn::test {
namespace {

// Transfer syntax UIDs of the DICOM standard: 100 is MPEG-2 Main Profile at Main Level, 101 the
// same profile at High Level, 102 H.264 High Profile at Level 4.1, and 103 its Blu-ray compatible
// variant. The tests compare them as text, so a wrong choice between 102 and 103 shows up even
// though both hold H.264.
constexpr char kMpeg2Main[] = "1.2.840.10008.1.2.4.100";
constexpr char kMpeg2High[] = "1.2.840.10008.1.2.4.101";
constexpr char kH264High[] = "1.2.840.10008.1.2.4.102";
constexpr char kH264BluRay[] = "1.2.840.10008.1.2.4.103";

// The size of an MPEG transport stream packet. Fed in pieces of this size, a program stream or an
// MP4 file has its headers cut at arbitrary places, while a piece of a mebibyte holds thousands of
// packets at once.
constexpr std::size_t kPacket = 188;
constexpr std::size_t kMebibyte = 1 << 20;

// It ends in a space because the rows append further options directly. It must stay above the
// tables that use it: they are built at start-up in the order of definition, and a table placed
// earlier would read a string not yet constructed.
const std::string kH264 = "-c:v libx264 -preset veryfast ";

// One stream and what its file must say. The name becomes part of the test's name, so it has to be
// unique and made of letters and digits. The frame time is the text expected in the file, in
// milliseconds: 1000 / 25 gives "40" and 1000 / 50 gives "20".
struct StreamRecording {
    const char* name;
    StreamKind kind;
    StreamRecipe recipe;
    const char* syntax;
    int rows;
    int columns;
    const char* frameTime;
};

// Two of the H.264 rows are expected as the Blu-ray syntax: High profile at 1280x720 with 50
// pictures a second, and at 1920x1080 interlaced with 25. Main profile, or a size of 640x480,
// gives the general H.264 syntax instead. An interlaced row still expects 40 ms, since the time is
// that of a whole frame and not of a field.
const StreamRecording kStreamRecordings[] = {
    {"Mpeg2MainLevelWithSound",
     StreamKind::Program,
     {"720x576:rate=25", "-c:v mpeg2video -bf 2 -c:a mp2 -f vob", "48000,aformat=cl=stereo"},
     kMpeg2Main,
     576,
     720,
     "40"},
    {"Mpeg2HighLevel",
     StreamKind::Program,
     {"1920x1080:rate=25", "-c:v mpeg2video -b:v 12M -f vob", "", 7},
     kMpeg2High,
     1080,
     1920,
     "40"},
    {"H264HighProgressiveSlicedWithSound",
     StreamKind::Transport,
     {"1280x720:rate=50", kH264 + "-profile:v high -slices 4 -c:a aac -f mpegts", "48000,aformat=cl=stereo"},
     kH264BluRay,
     720,
     1280,
     "20"},
    {"H264HighInterlacedBluRay",
     StreamKind::Transport,
     {"1920x1080:rate=25", kH264 + "-profile:v high -flags +ildct+ilme -x264-params tff=1 -f mpegts", "", 7},
     kH264BluRay,
     1080,
     1920,
     "40"},
    {"H264MainInterlacedSliced",
     StreamKind::Transport,
     {"720x576:rate=25", kH264 + "-profile:v main -flags +ildct+ilme -slices 3 -f mpegts"},
     kH264High,
     576,
     720,
     "40"},
    {"H264MainInMp4WithSound",
     StreamKind::Iso,
     {"640x480:rate=25", kH264 + "-profile:v main -c:a aac -f mp4", "48000,aformat=cl=stereo"},
     kH264High,
     480,
     640,
     "40"},
    {"H264HighInFragmentedMp4",
     StreamKind::Iso,
     {"640x480:rate=25", kH264 + "-profile:v high -g 5 -movflags frag_keyframe -f mp4"},
     kH264High,
     480,
     640,
     "40"},
};

// The stream, as the fragments of Pixel Data hold it: padded to an even length.
Bytes Stored(Bytes stream)
{
    // A stream of 7 bytes becomes 8 with a zero at the end, and one of 8 stays as it is. DICOM
    // allows no item of odd length.
    stream.resize(stream.size() + stream.size() % 2);
    return stream;
}

// The fragments are put together in file order, so the comparisons hold however the writer divides
// the stream among them.
Bytes Joined(const std::vector<Bytes>& fragments)
{
    Bytes all;
    for (const Bytes& fragment : fragments)
        all.insert(all.end(), fragment.begin(), fragment.end());
    return all;
}

const auto kUid =
    testing::AllOf(testing::SizeIs(testing::AllOf(testing::Gt(10), testing::Le(64))),
                   testing::Each(testing::AnyOf(testing::Eq('.'), testing::AllOf(testing::Ge('0'), testing::Le('9')))));

// A stream is lossy, with the method of its video and the ratio of its pictures as RGB to the bytes stored.
void ExpectLossyLabelsOfTheStream(const DicomFile& file, StreamKind kind, std::size_t bytes)
{
    // Three bytes a pixel, whatever the chroma format of the stream. For 25 frames of 720x576 that
    // is 720 * 576 * 3 * 25 = 31,104,000 bytes, so a stream of 1,000,000 bytes has a ratio of
    // 31.10. The product is taken in double, as it can pass the range of an int.
    const double pictures =
        std::stod(file[tag::Rows]) * std::stod(file[tag::Columns]) * 3 * std::stod(file[tag::NumberOfFrames]);
    EXPECT_EQ(file[tag::LossyImageCompression], "01");
    // The ratio is stored as decimal text, and the tolerance leaves room for its rounding.
    EXPECT_NEAR(std::stod(file[tag::LossyImageCompressionRatio]), pictures / double(bytes), 0.01);
    // The container stands for the codec here: the program streams passed in hold MPEG-2 video,
    // the transport streams and MP4 files H.264. A row with MPEG-2 in a transport stream would
    // need another test than this one.
    EXPECT_EQ(file[tag::LossyImageCompressionMethod], kind == StreamKind::Program ? "ISO_13818_2" : "ISO_14496_10");
}

class StreamRecordings : public testing::TestWithParam<StreamRecording> {};

TEST_P(StreamRecordings, StoreTheStreamAndDescribeIt)
{
    const StreamRecording& row = GetParam();
    const SampleStream stream = MakeStream(row.recipe);
    // The result must not depend on how the source cuts the stream, so the same bytes are recorded
    // twice, with a new session for either size.
    for (const std::size_t piece : {kPacket, kMebibyte}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        Session session;
        // With this option a stream outside DICOM's limits is refused, so a recording that
        // succeeds shows that the stream passed the check and was not merely let through.
        Check(session.properties->put_MPEG2DicomCompatibilityOption(MPEG2DICOMCOMP_STOPGRAPH));
        session.Feed(StreamType(row.kind), InPieces(stream.bytes, piece));
        const DicomFile file = session.Record();

        // Byte for byte the stream that was fed, apart from the padding: the writer neither
        // encodes again nor takes the video out of its container, and the sound stays in.
        EXPECT_EQ(Joined(file.Fragments()), Stored(stream.bytes));
        EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
        EXPECT_EQ(file[tag::Rows], std::to_string(row.rows));
        EXPECT_EQ(file[tag::Columns], std::to_string(row.columns));
        EXPECT_EQ(file[tag::FrameTime], row.frameTime);
        EXPECT_EQ(file[tag::NumberOfFrames], std::to_string(stream.decodedFrames));
        for (const Tag uid : {tag::StudyInstanceUid, tag::SeriesInstanceUid, tag::SopInstanceUid})
            EXPECT_THAT(file[uid], kUid) << std::hex << uid;
        ExpectLossyLabelsOfTheStream(file, row.kind, stream.bytes.size());
        EXPECT_THAT(file.Errors(), testing::IsEmpty());
    }
}

// The generator names a test after its row. GoogleTest rejects a name that occurs twice or holds
// other characters than letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ffmpeg, StreamRecordings, testing::ValuesIn(kStreamRecordings),
                         [](const auto& test) { return test.param.name; });

// Bytes in which no header of any kind is found.
Bytes Nonsense()
{
    // The 7520 bytes run from 2 to 252, so neither the zeros and one of an MPEG start code nor
    // 0xFF occur. The transport sync byte 0x47 does occur, but the pattern repeats after 251
    // bytes, not 188: a byte and the one a packet later differ, so no row of sync bytes forms. The
    // length is even, so the stored form needs no padding.
    Bytes bytes(40 * kPacket);
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = std::uint8_t(index * 7 % 251 + 2);
    return bytes;
}

// The three settings differ in the report alone. With force and stop the graph hears of one error,
// with ignore of none, and the bytes are saved in all three cases.
TEST(StreamRecording, AStreamOfUnknownSizeIsSavedButReportedUnlessIgnored)
{
    for (const auto compatibility : {MPEG2DICOMCOMP_FORCE, MPEG2DICOMCOMP_STOPGRAPH, MPEG2DICOMCOMP_IGNORE}) {
        SCOPED_TRACE(int(compatibility));
        Session session;
        Check(session.properties->put_MPEG2DicomCompatibilityOption(compatibility));
        session.Feed(StreamType(StreamKind::Transport), InPieces(Nonsense(), kPacket));
        Check(session.graph.Run());
        Check(session.graph.WaitForEnd());
        Check(session.graph.Stop());

        // The empty list needs its element type spelled out. The cast is needed as well, because
        // the literal does not fit a signed HRESULT and would make a vector of another type.
        const std::vector<HRESULT> expected =
            compatibility == MPEG2DICOMCOMP_IGNORE ? std::vector<HRESULT>{} : std::vector{HRESULT(0x8005005F)};
        EXPECT_EQ(session.graph.Errors(), expected);
        EXPECT_EQ(Joined(DicomFile(session.output).Fragments()), Nonsense());
    }
}

// The limits of DICOM's MPEG-2 and H.264 transfer syntaxes, one rule to a row: what the file says of a stream that
// keeps to them, and that a stream past them is refused unless the setting ignores it.
struct StreamRule {
    // A row that is not refused has to fill the last three members, since they are compared with
    // strings from the file and a null pointer cannot be. A refused row leaves them null, and the
    // test returns before it reads them.
    const char* name;
    StreamKind kind;
    StreamRecipe recipe;
    MPEG2DicomCompatibilityConstants compatibility;
    bool refused;
    const char* syntax = nullptr; // when it is recorded
    const char* rows = nullptr;
    const char* frameTime = nullptr;
};

// The numbers are MPEG-2's own codes: profile 4 is Main, level 8 is Main and level 4 is High.
// Stating the level keeps the encoder from choosing one by the size of the picture, which the rows
// past a limit rely on.
const std::string kMainAtMain = "-c:v mpeg2video -profile:v 4 -level:v 8 -f vob";
const std::string kMainAtMainWithSound = "-c:v mpeg2video -profile:v 4 -level:v 8 -c:a mp2 -f vob";
const std::string kMainAtHigh = "-c:v mpeg2video -profile:v 4 -level:v 4 -b:v 12M -f vob";

// The size rows come in pairs, at a limit and just past it: 720 and 736 wide, 480 and 496 high,
// 1080 and 1088 high, 2048 and 2064 wide. A row past a limit should break one rule only: 1440x1088
// is well within the width, so its height is what is refused. The height allowed for MPEG-2
// depends on the rate, as 576 lines pass at 25 pictures a second while 496 fail at 29.97.
const StreamRule kStreamRules[] = {
    {"PalSize",
     StreamKind::Program,
     {"720x576:rate=25", kMainAtMain, "", 3},
     MPEG2DICOMCOMP_FORCE,
     false,
     kMpeg2Main,
     "576",
     "40"},
    {"PastPalSize", StreamKind::Program, {"736x576:rate=25", kMainAtMain, "", 3}, MPEG2DICOMCOMP_FORCE, true},
    {"NtscSize",
     StreamKind::Program,
     {"720x480:rate=30000/1001", kMainAtMain, "", 3},
     MPEG2DICOMCOMP_FORCE,
     false,
     kMpeg2Main,
     "480",
     "33.33"},
    {"PastNtscSize", StreamKind::Program, {"720x496:rate=30000/1001", kMainAtMain, "", 3}, MPEG2DICOMCOMP_FORCE, true},
    {"HdtvSize",
     StreamKind::Program,
     {"1920x1080:rate=25", kMainAtHigh, "", 3},
     MPEG2DICOMCOMP_FORCE,
     false,
     kMpeg2High,
     "1080",
     "40"},
    {"PastHdtvSize", StreamKind::Program, {"1920x1088:rate=25", kMainAtHigh, "", 3}, MPEG2DICOMCOMP_FORCE, true},
    // Simple profile: no size limit and no rate of DICOM's holds for it.
    {"Mpeg2WrongProfile",
     StreamKind::Program,
     {"720x576:rate=25", "-c:v mpeg2video -profile:v 5 -bf 0 -f vob", "", 3},
     MPEG2DICOMCOMP_STOPGRAPH,
     true},
    {"MainLevelAt30Ignored",
     StreamKind::Program,
     {"720x576:rate=30", kMainAtMain, "", 3},
     MPEG2DICOMCOMP_IGNORE,
     false,
     kMpeg2Main,
     "576",
     "33.33"},
    {"MainLevelAt30", StreamKind::Program, {"720x576:rate=30", kMainAtMain, "", 3}, MPEG2DICOMCOMP_FORCE, true},
    {"LowRateSoundForced",
     StreamKind::Program,
     {"720x576:rate=25", kMainAtMainWithSound, "22050", 3},
     MPEG2DICOMCOMP_FORCE,
     true},
    {"LowRateSoundIgnored",
     StreamKind::Program,
     {"720x576:rate=25", kMainAtMainWithSound, "22050", 3},
     MPEG2DICOMCOMP_IGNORE,
     false,
     kMpeg2Main,
     "576",
     "40"},
    {"H264Size",
     StreamKind::Transport,
     {"2048x1080:rate=25", kH264 + "-profile:v high -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     false,
     kH264High,
     "1080",
     "40"},
    {"PastH264Width",
     StreamKind::Transport,
     {"2064x1080:rate=25", kH264 + "-profile:v high -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     true},
    {"PastH264Height",
     StreamKind::Transport,
     {"1440x1088:rate=25", kH264 + "-profile:v high -f mpegts", "", 3},
     MPEG2DICOMCOMP_STOPGRAPH,
     true},
    {"BaselineForced",
     StreamKind::Transport,
     {"320x240:rate=25", kH264 + "-profile:v baseline -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     true},
    {"BaselineIgnored",
     StreamKind::Transport,
     {"320x240:rate=25", kH264 + "-profile:v baseline -f mpegts", "", 3},
     MPEG2DICOMCOMP_IGNORE,
     false,
     kH264High,
     "240",
     "33.33"},
    {"Level41At720p",
     StreamKind::Transport,
     {"1280x720:rate=60", kH264 + "-profile:v main -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     false,
     kH264High,
     "720",
     "16.66"},
    {"PastLevel41At720p",
     StreamKind::Transport,
     {"1280x720:rate=70", kH264 + "-profile:v main -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     true},
    {"PastLevel41At1080p",
     StreamKind::Transport,
     {"1920x1080:rate=50", kH264 + "-profile:v high -f mpegts", "", 3},
     MPEG2DICOMCOMP_FORCE,
     true},
};

// The rate rows follow from H.264 Level 4.1, which allows 245,760 macroblocks a second. A picture
// of 1280x720 has 80 * 45 = 3600 of them, so about 68 pictures a second fit: 60 is recorded and 70
// refused. One of 1920x1080 has 120 * 68 = 8160, which leaves about 30, so 50 is too many.
class StreamRules : public testing::TestWithParam<StreamRule> {};

TEST_P(StreamRules, DecideWhatIsRecorded)
{
    const StreamRule& row = GetParam();
    Session session;
    Check(session.properties->put_MPEG2DicomCompatibilityOption(row.compatibility));
    session.Feed(StreamType(row.kind), InPieces(MakeStream(row.recipe).bytes, kMebibyte));
    // What this returns depends on the row, so the errors that the graph collected are judged
    // instead.
    session.graph.RunToEnd();
    if (row.refused) {
        // Comparing the whole list also catches a second report of the same refusal.
        EXPECT_EQ(session.graph.Errors(), std::vector{VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE});
        return;
    }
    EXPECT_THAT(session.graph.Errors(), testing::IsEmpty());
    const DicomFile file(session.output);
    EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
    EXPECT_EQ(file[tag::Rows], row.rows);
    EXPECT_EQ(file[tag::FrameTime], row.frameTime);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, StreamRules, testing::ValuesIn(kStreamRules),
                         [](const auto& test) { return test.param.name; });

// A stream's recording from a template is a new instance in the template's series, as a video recording is.
TEST(StreamRecording, EachRecordingFromATemplateIsANewInstanceInItsSeries)
{
    // The instance UID in the file meta information, which must agree with the one in the data
    // set.
    constexpr Tag kMetaInstanceUid = 0x0002'0003;
    const SampleStream stream = MakeStream({"720x576:rate=25", "-c:v mpeg2video -f vob", "", 3});
    Session session;
    session.Feed(StreamType(StreamKind::Program), InPieces(stream.bytes, kMebibyte));
    session.Record();
    // The template starts as a recording of the same stream. It is a copy, because the recordings
    // that follow go to the output path again.
    const Path file = session.scratch / "template.dcm";
    std::filesystem::copy_file(session.output, file);
    // The UIDs are short and known, so one taken over from the template is easy to tell from a
    // generated one. With -nb dcmodify leaves no backup file beside the template.
    RunTool({"dcmodify -nb -m StudyInstanceUID=1.2.3.4 -m SeriesInstanceUID=1.2.3.5 -m SOPInstanceUID=1.2.3.6", file});

    session.SetTemplate(file);
    // The set starts with the template's own instance UID. Inserting fails on a repeat, so both
    // takes must differ from the template, and the second from the first.
    std::set<std::string> instances{"1.2.3.6"};
    for (int take = 0; take < 2; ++take) {
        const DicomFile recording = session.Record();
        EXPECT_EQ(recording[tag::StudyInstanceUid], "1.2.3.4");
        EXPECT_EQ(recording[tag::SeriesInstanceUid], "1.2.3.5");
        EXPECT_THAT(recording[tag::SopInstanceUid], kUid);
        EXPECT_EQ(recording[kMetaInstanceUid], recording[tag::SopInstanceUid]);
        EXPECT_TRUE(instances.insert(recording[tag::SopInstanceUid]).second);
        EXPECT_EQ(Joined(recording.Fragments()), Stored(stream.bytes));
    }

    // Nor does it keep what a template says of its own pixels.
    session.SetTemplate("/usr/lib/python3/dist-packages/pydicom/data/test_files/JPEG2000.dcm");
    // The expected ratio and method are worked out from the stream that was fed, so labels copied
    // from the JPEG 2000 template would not match.
    ExpectLossyLabelsOfTheStream(session.Record(), StreamKind::Program, stream.bytes.size());
}

// What DICOM cannot carry is refused at the first picture: the graph hears of it once, and no file of it is saved.
TEST(StreamRecording, ARefusedStreamIsReportedOnceAndLeavesTheOutputAsItWas)
{
    // The compatibility option is not set in this test, so these streams are refused with what a
    // new writer starts from.
    const struct {
        const char* name;
        StreamKind kind;
        StreamRecipe recipe;
    } kRefused[] = {
        {"H264BaselineInTransport",
         StreamKind::Transport,
         {"320x240:rate=25", kH264 + "-profile:v baseline -f mpegts"}},
        {"Mpeg2Profile422",
         StreamKind::Program,
         {"720x576:rate=25", "-c:v mpeg2video -profile:v 0 -pix_fmt yuv422p -f vob"}},
        {"H264At2160p", StreamKind::Transport, {"3840x2160:rate=25", kH264 + "-profile:v high -f mpegts", "", 2}},
    };
    // Text that is no DICOM file, so any write to the output would show in the comparison.
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const auto& row : kRefused) {
        const SampleStream stream = MakeStream(row.recipe);
        for (const std::size_t piece : {kPacket, kMebibyte}) {
            SCOPED_TRACE(testing::Message() << row.name << " in pieces of " << piece);
            Session session;
            // The size of the pieces also decides the state of the output, which covers both
            // states in two runs: small pieces meet an existing file, large ones an empty folder.
            // In the first case the old bytes must survive; in the second the folder must stay
            // empty, which rules out a leftover temporary file too.
            const bool outputExists = piece == kPacket;
            if (outputExists)
                WriteBytes(session.output, earlier);
            session.Feed(StreamType(row.kind), InPieces(stream.bytes, piece));

            EXPECT_EQ(session.graph.RunToEnd(), VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE);
            EXPECT_EQ(session.graph.Errors(), std::vector{VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE});
            if (outputExists)
                EXPECT_EQ(ReadBytes(session.output), earlier);
            else
                EXPECT_THAT(session.Files(), testing::IsEmpty());
        }
    }
}

} // namespace
} // namespace vorn::test
