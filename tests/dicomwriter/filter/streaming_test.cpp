// Runs, pauses, flushes and stops.
#include "dshow/apartment.h"
#include "dshow/video_format.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"

#include <gmock/gmock.h>
#include <uuids.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

namespace vorn::test {
namespace {

using namespace std::chrono_literals;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

// Four pixels of three bytes make a row of 12, already a multiple of four, so there is no row
// padding and the two rows take exactly the 24 bytes of the frame below.
const CMediaType kTiny = VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24);
// The parentheses matter: with braces this would be a frame of two bytes, 24 and 0x55.
const Bytes kTinyFrame(24, 0x55);

TEST(Streaming, EachRunIsARecordingOfItsOwn)
{
    const Clip clip = MakeClip(Input::Rgb24TopDown);
    Session session;
    session.Feed(clip.type, clip.Samples());
    const DicomFile first = session.Record();
    // Changed between the runs, so the second file also shows that a stopped writer takes up a new
    // codec.
    session.SetCodec(MQZR_FORMAT_LOSSLESS_JPEG, 0);
    const DicomFile second = session.Record();

    // The two numbers are joined as text: "1" from the first run and "2" from the second.
    EXPECT_EQ(first[tag::SeriesNumber] + second[tag::SeriesNumber], "12");
    EXPECT_NE(first[tag::SopInstanceUid], second[tag::SopInstanceUid]);
    EXPECT_EQ(second[tag::NumberOfFrames], "3");
    EXPECT_EQ(Psnr(clip.pictures[2], second.Frames(Decoder::Dcmtk).at(2)), kExact);
    // The second recording replaced the first under the same name, and neither left a temporary
    // file.
    EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
}

TEST(Streaming, TheUpstreamSampleIsLeftAsItWas)
{
    Clip clip = MakeClip(Input::Rgb24TopDown);
    Session session;
    // The source gets no samples of its own and stays open, so the test can deliver a buffer by
    // hand and look at it afterwards.
    TestSource& source = session.Feed(clip.type, {}, Ending::StayOpen);
    Check(session.graph.Run());

    ComPtr<IMediaSample> sample;
    BYTE* bytes = nullptr;
    Check(source.Output().GetDeliveryBuffer(sample));
    Check(sample->GetPointer(&bytes));
    Check(sample->SetActualDataLength(static_cast<LONG>(clip.frames[0].size())));
    std::ranges::copy(clip.frames[0], bytes);
    // The sample is still held here, so its pointer stays valid after the delivery. A writer that
    // swapped colours or turned rows within the buffer would fail the comparison that follows.
    EXPECT_EQ(source.Output().Deliver(*sample), S_OK);
    EXPECT_TRUE(std::equal(clip.frames[0].begin(), clip.frames[0].end(), bytes));
}

// Readers keep one of two elements with the same tag, so the file itself is searched: (0018,1063) DS, little endian.
constexpr std::uint8_t kFrameTimeHeader[] = {0x18, 0x00, 0x63, 0x10, 'D', 'S'};

// The search goes on one byte after a match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::ptrdiff_t CountOf(const Bytes& bytes, std::span<const std::uint8_t> pattern)
{
    std::ptrdiff_t count = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), pattern.begin(), pattern.end())) != bytes.end();
         ++at)
        ++count;
    return count;
}

TEST(Streaming, FrameTimeComesFromTheTypeOrElseFromTheFirstSampleThatLasts)
{
    // Times are in units of 100 ns. The first sample has no times, the second lasts 9,999 units,
    // just under a millisecond, and is passed over, and the third lasts 166,833, or 16.68 ms,
    // which gives "16". A time in the type goes first: 333,667 gives "33". The last sample has no
    // data and adds no frame, hence three frames from four samples.
    const std::vector<Sample> samples = {{kTinyFrame}, {kTinyFrame, 0, 9'999}, {kTinyFrame, 0, 166'833}, {{}, 0, 1}};
    for (const auto& [typeTime, expected] : {std::pair(333'667, "33"), std::pair(0, "16")}) {
        Session session;
        session.Feed(VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24, typeTime), samples);
        const DicomFile file = session.Record();
        EXPECT_EQ(file[tag::FrameTime], expected);
        EXPECT_EQ(file[tag::NumberOfFrames], "3");
        EXPECT_EQ(CountOf(ReadBytes(session.output), kFrameTimeHeader), 1);
    }
}

TEST(Streaming, APausedGraphHoldsASampleUntilItRunsOrIsFlushed)
{
    Session session;
    TestSource& source = session.Feed(kTiny, {}, Ending::StayOpen);
    Check(session.graph.Pause());
    // Pushing blocks while the graph is paused, so it needs a thread of its own; on this one the
    // test would never reach the flush or the run that frees it.
    const auto push = [&] { return std::async(std::launch::async, [&] { return source.Push({kTinyFrame}); }); };

    auto flushed = push();
    // A timeout is the wanted result: the sample is still held after 200 ms.
    EXPECT_EQ(flushed.wait_for(200ms), std::future_status::timeout);
    Check(source.Output().DeliverBeginFlush());
    // S_FALSE tells the source that the sample was dropped. It is not in the file either, which
    // ends with one frame. The flush has to end before the next sample can be taken.
    EXPECT_EQ(flushed.get(), S_FALSE);
    Check(source.Output().DeliverEndFlush());

    auto taken = push();
    EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout);
    Check(session.graph.Run());
    EXPECT_EQ(taken.get(), S_OK);
    Check(session.graph.Stop());
    EXPECT_EQ(DicomFile(session.output)[tag::NumberOfFrames], "1");
}

// Were either to make each sample wait its 5 s, these would take far longer than a test may.
TEST(Streaming, NeitherAnotherWritersStopNorAnEarlierEndHoldsSamplesBack)
{
    Session session;
    TestSource& source = session.Feed(kTiny, {}, Ending::StayOpen);
    Check(session.graph.Run());
    // The flush takes back the end of the stream, so the samples that follow are accepted again.
    Check(source.EndOfStream());
    Check(source.Flush());

    Take other;
    other.Feed(kTiny, Timed({kTinyFrame}));
    other.Record();

    // At 5 s each, 500 samples would take over 40 minutes. The count in the file shows that none
    // of them was dropped to save the time.
    for (int frame = 0; frame < 500; ++frame)
        Check(source.Push({kTinyFrame}));
    Check(session.graph.Stop());
    EXPECT_EQ(DicomFile(session.output)[tag::NumberOfFrames], "500");
}

TEST(Streaming, ThePositionIsThatOfTheLastSample)
{
    Session session;
    TestSource& source = session.Feed(kTiny, Timed({kTinyFrame, kTinyFrame, kTinyFrame}), Ending::StayOpen);
    const auto position = [&] {
        // It starts at a value that no expectation uses, so a call that left it alone would not
        // pass for position 0.
        LONGLONG time = -1;
        Check(session.writer.As<IMediaSeeking>()->GetCurrentPosition(&time));
        return time / kMillisecond;
    };
    Check(session.graph.Run());
    Check(source.WaitUntilPushed());
    // The samples last 40 ms each and the third starts at 80. The end of the stream moves the
    // position on to the end of that sample, 120, and a flush returns it to 0.
    EXPECT_EQ(position(), 80);
    Check(source.EndOfStream());
    EXPECT_EQ(position(), 120);
    Check(source.Flush());
    EXPECT_EQ(position(), 0);
}

TEST(Streaming, FourWritersRecordAtOnceAndLeaveNoObjectBehind)
{
    // Declared first and outside the inner block, so it outlives the writers, and the DLL can
    // still be asked at the end whether it may unload.
    const ComApartment apartment; // keeps the DLL loaded after the graphs have gone
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    const PrivateRegistry registry;
    {
        Take takes[4];
        // Two writers use JPEG 2000 at the same time, so state shared within that codec would show
        // as well. Quality 0 with these formats loses nothing, which the exact comparison needs.
        const int formats[] = {MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_LOSSLESS_JPEG, MQZR_FORMAT_JPEG2000,
                               MQZR_FORMAT_JPEG2000};
        std::vector<Bytes> frames(30, clip.frames[0]);
        std::vector<std::future<HRESULT>> runs;
        for (int index = 0; index < 4; ++index) {
            // The recordings differ in their last frame, which is picture 0, 1, 2 and 0 in turn.
            // Frame 29 therefore shows whether a file got the pictures of its own writer.
            frames.back() = clip.frames[index % 3];
            takes[index].SetCodec(formats[index], 0);
            takes[index].Feed(clip.type, Timed(frames));
        }
        // The runs start after all four graphs are built, so that they overlap. The futures are
        // declared after the takes and wait for their threads when destroyed, so no graph goes
        // away under a run, even if an assertion leaves early.
        for (Take& take : takes)
            runs.push_back(std::async(std::launch::async, [&take] { return take.graph.RunToEnd(); }));

        std::set<std::string> uids;
        for (int index = 0; index < 4; ++index) {
            ASSERT_EQ(runs[index].get(), S_OK);
            const DicomFile file(takes[index].output);
            EXPECT_EQ(Psnr(clip.pictures[index % 3], file.Frames(Decoder::Gdcm).at(29)), kExact);
            uids.insert({file[tag::StudyInstanceUid], file[tag::SeriesInstanceUid], file[tag::SopInstanceUid]});
            EXPECT_THAT(takes[index].Files(), ElementsAre("recording.dcm"));
        }
        // Four files with three UIDs each, none of them shared.
        EXPECT_EQ(uids.size(), 12U);
    }
    EXPECT_EQ(WriterDllCanUnloadNow(), S_OK);
}

// Each stop meets the source in the middle of its frames, while a third thread flushes and uses the properties.
TEST(Streaming, HundredsOfInterruptedRunsLeaveNothingBehind)
{
    // The base classes count objects for each module separately. The writer is therefore linked
    // into the test instead of loaded from the DLL, or its objects would not be in this count.
    const long objectsBefore = CUnknown::ObjectsActive();
    {
        Session session(Writer::Linked);
        TestSource& source = session.Feed(kTiny, Timed(std::vector(2000, kTinyFrame)));
        const auto options = session.writer.As<IMQZREncoderOption>();
        // Declared after the session, so it is asked to stop and joined before the graph and the
        // source that it uses are destroyed.
        const std::jthread meddler([&](const std::stop_token& stop) {
            for (int turn = 0; !stop.stop_requested(); ++turn) {
                const int formats[] = {MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_JPEG422, MQZR_FORMAT_JPEG2000};
                Bstr name;
                LONG_PTR dataSet = 0;
                EXPECT_EQ(options->put_Format(formats[turn % 3]), S_OK);
                EXPECT_EQ(session.properties->get_OutputFileName(&name), S_OK);
                EXPECT_EQ(session.properties->get_DicomDSPtr(&dataSet), S_OK);
                session.properties->LockDicomDS(TRUE);
                session.properties->LockDicomDS(FALSE);
                source.Flush();
                std::this_thread::sleep_for(1ms);
            }
        });
        for (int run = 0; run < 300; ++run) {
            ASSERT_EQ(session.graph.Run(), S_OK);
            ASSERT_EQ(session.graph.Stop(), S_OK);
        }
        // A run that the stop met before its first frame says so.
        EXPECT_THAT(session.graph.Errors(), Each(VXMM_E_DICOM_NO_FRAMES));
        // However the last of the 300 runs ended, the output must be a recording with pixels.
        EXPECT_TRUE(DicomFile(session.output).Has(tag::PixelData));
        EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
    }
    EXPECT_EQ(CUnknown::ObjectsActive(), objectsBefore);
}

} // namespace
} // namespace vorn::test
