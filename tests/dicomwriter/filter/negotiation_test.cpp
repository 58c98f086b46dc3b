// The writer and the encoders in front of it: what each compatibility setting makes of their settings, when the
// stream connects and when it starts.
#include "dicomwriter/streams/compatibility.h"
#include "dicomwriter/streams/negotiation/multiplexer.h"
#include "dicomwriter/streams/parsers/video/avc_record.h"
#include "dshow/video_format.h"
#include "tests/dicomwriter/streams/sample_streams.h"
#include "tests/dicomwriter/streams/stand_ins.h"
#include "tests/dicomwriter/support/session.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

// In the H.264 table this is what connecting returns when the stop setting meets unsuitable
// encoder settings. In the ISO test the connection succeeds and the same code comes out of the
// running graph instead.
constexpr HRESULT kIncompatible = 0x8005005F;

// Sends the stream; its encoders send nothing.
class Multiplexer : public TestSource {
public:
    // The bytes go out in pieces of 4096, which is no multiple of the 188 bytes of a transport
    // packet, so pieces of that length end inside packets and the receiver has to join them again.
    Multiplexer(StreamKind kind, const Bytes& stream) : TestSource(StreamType(kind), InPieces(stream, 4096))
    {
        // The pins stand in the order in which Encoders::Connect joins the encoders: video first,
        // then audio.
        AddPin<OpenInputPin>(L"Video");
        AddPin<OpenInputPin>(L"Audio");
    }
};

using H264Encoder = Encoder<IVXH264VideoEncoder>;
using Mpeg2Encoder = Encoder<IVXMpeg2VideoEncoder>;
using AudioEncoder = Encoder<IVXAudioEncoder>;
using TransportAudioEncoder = Encoder<IVXTransportAudioEncoder>;

// The stream is made at the first call and kept for the rest of the run, so the reference stays
// valid and later tests don't pay for the encoding again. Tests that count the frames of its
// recording expect 13; changing the source's rate or length would change that number too.
const Bytes& H264Stream()
{
    static const Bytes stream =
        MakeStream({"640x480:rate=25", "-c:v libx264 -profile:v high -c:a aac -f mpegts", "48000,aformat=cl=stereo"})
            .bytes;
    return stream;
}

// The program stream counterpart of H264Stream, likewise made once. Its picture size agrees with
// Mpeg2Type, as that of H264Stream does with H264Type.
const Bytes& Mpeg2Stream()
{
    static const Bytes stream =
        MakeStream({"720x576:rate=25", "-c:v mpeg2video -c:a mp2 -f vob", "48000,aformat=cl=stereo"}).bytes;
    return stream;
}

// A writer behind a multiplexer with a video and an audio encoder.
template <class Video, class Audio>
class Encoders : public Session {
public:
    // An empty stream means that the kind chooses: MPEG-2 for a program stream, the H.264
    // transport stream for anything else. An ISO caller must therefore pass its file, or the
    // writer would be given transport packets. The Session base is built before the members, which
    // is why graph can already make the three filters here.
    Encoders(StreamKind kind, Compatibility compatibility, const CMediaType& videoType, const CMediaType& audioType,
             const Bytes& stream = {})
        : multiplexer(graph.Make<Multiplexer>(kind, !stream.empty()               ? stream
                                                    : kind == StreamKind::Program ? Mpeg2Stream()
                                                                                  : H264Stream())),
          video(graph.Make<Video>(videoType)),
          audio(graph.Make<Audio>(audioType))
    {
        // The option is put before anything is connected, because the writer negotiates as early
        // as its own connection.
        Check(properties->put_MPEG2DicomCompatibilityOption(compatibility));
    }

    // The encoders are joined before the writer, so that they can be found when the writer's input
    // is connected. Only the last result is returned: the first two connections go through Check
    // and can't be mistaken for the outcome of the negotiation. Encoder settings that should count
    // at connection must be assigned before this call.
    HRESULT Connect()
    {
        Check(graph.Connect(*video, *multiplexer));
        Check(graph.Connect(*audio, *multiplexer));
        return graph.Connect(*multiplexer, *writer);
    }

    // The pointers are fixed but the filters behind them are not: tests change the encoders'
    // settings through them and read back the requests they received.
    const ComPtr<Multiplexer> multiplexer;
    const ComPtr<Video> video;
    const ComPtr<Audio> audio;
};

CMediaType H264Type()
{
    return VideoType(FourCcSubtype("H264"), 640, 480, 24);
}

CMediaType Mpeg2Type()
{
    return VideoType(MEDIASUBTYPE_MPEG2_VIDEO, 720, 576, 24);
}

CMediaType Mpeg2AudioType()
{
    return AudioType(MEDIASUBTYPE_MPEG1Audio, {.wFormatTag = wave_tag::kMpeg, .nChannels = 2, .nSamplesPerSec = 48000});
}

// One row of the table: the settings the two encoders report, the writer's option, and what
// connecting should return and ask of each encoder.
struct H264Case {
    const char* name;
    Compatibility compatibility;
    EncoderSettings video;
    EncoderSettings audio;
    HRESULT connection;
    // Requests are written one after another as a name, an equals sign, the value and a space. A
    // refused request is listed as well: with value 12 refused, the text is "Profile=12 Profile=2
    // ".
    const char* videoRequests;
    const char* audioRequests;
};

constexpr auto kForce = MPEG2DICOMCOMP_FORCE;
constexpr auto kIgnore = MPEG2DICOMCOMP_IGNORE;
constexpr auto kStop = MPEG2DICOMCOMP_STOPGRAPH;

// Profile 7 shows the three options side by side: force asks for 12, ignore connects without a
// request, and stop fails without a request. Profile 2 passes even under stop, so the rows about
// sound use it to keep the video out of the result.
const H264Case kH264Cases[] = {
    {"CompatibleAsTheyAre", kStop, {.profile = 2}, {}, S_OK, "", ""},
    {"ForcedToTheDicomProfile", kForce, {.profile = 7}, {}, S_OK, "Profile=12 ", ""},
    {"ForcedToHighWhenTheDicomProfileIsRefused",
     kForce,
     {.profile = 7, .refusedValue = 12},
     {},
     S_OK,
     "Profile=12 Profile=2 ",
     ""},
    {"ProfileIgnored", kIgnore, {.profile = 7}, {}, S_OK, "", ""},
    {"ProfileStopsTheGraph", kStop, {.profile = 7}, {}, kIncompatible, "", ""},
    {"SoundForcedTo48kHz", kForce, {.profile = 2}, {.sampleRate = 44100}, S_OK, "", "SampleRate=48000 "},
    {"SoundForcedToTwoChannels", kForce, {.profile = 2}, {.channels = 6}, S_OK, "", "Channels=2 "},
    {"SoundStopsTheGraph", kStop, {.profile = 2}, {.sampleRate = 44100}, kIncompatible, "", ""},
    {"ThreeChannelsAt48kHzPass", kStop, {.profile = 2}, {.channels = 3}, S_OK, "", ""},
};

class H264Negotiation : public testing::TestWithParam<H264Case> {};

TEST_P(H264Negotiation, AtConnection)
{
    const H264Case& row = GetParam();
    Encoders<H264Encoder, AudioEncoder> take(StreamKind::Transport, row.compatibility, H264Type(),
                                             AudioType(wave_tag::kRawAac));
    // The whole structure is replaced, so whatever a row doesn't name has the default of
    // EncoderSettings. This has to precede Connect, where the settings are judged.
    take.video->settings = row.video;
    take.audio->settings = row.audio;
    EXPECT_EQ(take.Connect(), row.connection);
    // The requests are compared before the recording starts, since the start negotiates again and
    // could add to the same text.
    EXPECT_EQ(take.video->requests, row.videoRequests);
    EXPECT_EQ(take.audio->requests, row.audioRequests);
    // Only a connected writer has something to record. The frame count shows that the negotiation
    // left the stream usable.
    if (row.connection == S_OK) {
        EXPECT_EQ(take.Record()[tag::NumberOfFrames], "13");
    }
}

// The row's name becomes part of the test's name, so names must be unique within the table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Encoders, H264Negotiation, testing::ValuesIn(kH264Cases),
                         [](const auto& test) { return test.param.name; });

// The application may change an encoder between connection and start.
TEST(Negotiation, AtStartTheSettingIsAppliedOnceMore)
{
    for (const auto compatibility : {kForce, kIgnore, kStop}) {
        SCOPED_TRACE(int(compatibility));
        Encoders<H264Encoder, AudioEncoder> take(StreamKind::Transport, compatibility, H264Type(),
                                                 AudioType(wave_tag::kRawAac));
        // Profile 2 with the default sound settings brings no request at connection, so the texts
        // compared at the end hold only what the start asked for.
        take.video->settings.profile = 2;
        Check(take.Connect());
        // Both encoders are changed after the writer has accepted them, which only a second look
        // at the start can notice.
        take.video->settings.profile = 7;
        take.audio->settings.sampleRate = 32000;

        // Run is called directly because its result is what the stop setting is tested by. The
        // other two settings then wait for the end and stop the graph before the output is read.
        const HRESULT started = take.graph.Run();
        if (compatibility == kStop) {
            EXPECT_TRUE(FAILED(started));
            continue;
        }
        Check(started);
        Check(take.graph.WaitForEnd());
        Check(take.graph.Stop());
        // Under ignore the changed settings stay as they are and the stream is still recorded in
        // full; under force each encoder gets exactly one request.
        EXPECT_EQ(take.video->requests, compatibility == kForce ? "Profile=12 " : "");
        EXPECT_EQ(take.audio->requests, compatibility == kForce ? "SampleRate=48000 " : "");
        EXPECT_EQ(DicomFile(take.output)[tag::NumberOfFrames], "13");
    }
}

TEST(Negotiation, TheTransportAudioEncoderTakesSixChannelsOnlyAtConnection)
{
    // Nothing is changed between Connect and Run, so the same six channels are accepted by the
    // first and refused by the second.
    Encoders<H264Encoder, TransportAudioEncoder> take(StreamKind::Transport, kStop, H264Type(),
                                                      AudioType(MEDIASUBTYPE_DOLBY_AC3, {.wFormatTag = 0x2000}));
    take.video->settings.profile = 2;
    take.audio->settings.channels = 6;
    EXPECT_EQ(take.Connect(), S_OK);
    EXPECT_TRUE(FAILED(take.graph.Run()));
}

TEST(Negotiation, TheTransportAudioEncoderIsForcedToStereoAt48kHz)
{
    Encoders<H264Encoder, TransportAudioEncoder> take(StreamKind::Transport, kForce, H264Type(),
                                                      AudioType(MEDIASUBTYPE_DOLBY_AC3, {.wFormatTag = 0x2000}));
    take.video->settings.profile = 2;
    // Three channels pass for the other audio encoder at 48 kHz, as the table above shows, but
    // here they are brought down to two.
    take.audio->settings.channels = 3;
    take.audio->settings.sampleRate = 44100;
    EXPECT_EQ(take.Connect(), S_OK);
    // The text also fixes the order: the channels are asked for before the sample rate.
    EXPECT_EQ(take.audio->requests, "Channels=2 SampleRate=48000 ");
}

TEST(Negotiation, TheVideoEncodersRateGivesFrameTimeAndCineRate)
{
    // The stream itself is coded at 25 frames per second, so 33.33 can only come from the
    // encoder's setting. The sign is dropped: -25 gives 1000 / 25 = 40 ms. 29.97 counts as 30,
    // since 1000 / 29.97 would be 33.37. 12.5 gives 80 ms and the whole number 12 as cine rate.
    // 200 isn't used as a rate; the result is that of 30.
    const struct {
        float rate;
        const char* frameTime;
        const char* cineRate;
    } kRates[] = {{-25, "40", "25"}, {29.97F, "33.33", "30"}, {12.5F, "80", "12"}, {200, "33.33", "30"}};
    for (const auto& [rate, frameTime, cineRate] : kRates) {
        SCOPED_TRACE(rate);
        Encoders<H264Encoder, AudioEncoder> take(StreamKind::Transport, kIgnore, H264Type(),
                                                 AudioType(wave_tag::kRawAac));
        take.video->settings = {.profile = 2, .frameRate = rate};
        Check(take.Connect());
        const DicomFile file = take.Record();
        EXPECT_EQ(file[tag::FrameTime], frameTime);
        EXPECT_EQ(file[tag::CineRate], cineRate);
    }
}

TEST(Negotiation, TheMpeg2EncoderIsForcedToMainProfileAtConnectionAndToTheDicomLevelAtStart)
{
    Encoders<Mpeg2Encoder, AudioEncoder> take(StreamKind::Program, kForce, Mpeg2Type(), Mpeg2AudioType());
    // Profile 4 is replaced in two steps, at different times: the profile at connection, the level
    // at the start.
    take.video->settings.profile = 4;
    Check(take.Connect());
    // This must be checked before Record, which starts the graph and so appends the second request
    // to the same text.
    EXPECT_EQ(take.video->requests, "Profile=3 ");
    EXPECT_EQ(take.Record()[tag::NumberOfFrames], "13");
    EXPECT_EQ(take.video->requests, "Profile=3 ProfileLevel=5 ");
}

TEST(Negotiation, TheMpeg2EncodersStandardGivesFrameTimeAndCineRate)
{
    // PAL and NTSC settle the rate by themselves, which the contradicting rate codes prove: PAL
    // with the code for 60 still gives 40 ms. The two HD standards leave it to the code: 50 gives
    // 20 ms, and 59.94 counts as 60, whose 16.666 ms is cut to 16.66 and not rounded up.
    const struct {
        LONG standard;
        LONG rateCode;
        const char* frameTime;
        const char* cineRate;
    } kStandards[] = {{VX_STANDARD_PAL, VX_FRAME_RATE_60, "40", "25"},
                      {VX_STANDARD_HD_1080, VX_FRAME_RATE_50, "20", "50"},
                      {VX_STANDARD_HD_720, VX_FRAME_RATE_59_94, "16.66", "60"},
                      {VX_STANDARD_NTSC, VX_FRAME_RATE_25, "33.33", "30"}};
    for (const auto& [standard, rateCode, frameTime, cineRate] : kStandards) {
        SCOPED_TRACE(standard);
        Encoders<Mpeg2Encoder, AudioEncoder> take(StreamKind::Program, kStop, Mpeg2Type(), Mpeg2AudioType());
        // With this profile the encoder already conforms, so the stop setting lets the graph run
        // and no request is expected, neither at connection nor at the start.
        take.video->settings = {.profile = VX_MPEG2_PROFILELEVEL_DICOM, .standard = standard, .rateCode = rateCode};
        Check(take.Connect());
        const DicomFile file = take.Record();
        EXPECT_EQ(file[tag::FrameTime], frameTime);
        EXPECT_EQ(file[tag::CineRate], cineRate);
        EXPECT_EQ(take.video->requests, "");
    }
}

// An encoder that was not there at connection is looked for again when the graph starts.
TEST(Negotiation, AnEncoderThatJoinsLaterIsNegotiatedWithAtTheStart)
{
    for (const auto compatibility : {kForce, kStop}) {
        SCOPED_TRACE(int(compatibility));
        Encoders<H264Encoder, AudioEncoder> take(StreamKind::Transport, compatibility, H264Type(),
                                                 AudioType(wave_tag::kRawAac));
        take.video->settings.profile = 7;
        // Encoders::Connect is passed over to reverse its order. The multiplexer has no encoder
        // yet, so the connection succeeds even under stop, although profile 7 is waiting.
        Check(take.graph.Connect(*take.multiplexer, *take.writer));
        EXPECT_EQ(take.video->requests, "");
        Check(take.graph.Connect(*take.video, *take.multiplexer));
        Check(take.graph.Connect(*take.audio, *take.multiplexer));

        if (compatibility == kStop) {
            EXPECT_TRUE(FAILED(take.graph.Run()));
            continue;
        }
        EXPECT_EQ(take.Record()[tag::NumberOfFrames], "13");
        // Only the beginning is fixed; further requests may follow the first.
        EXPECT_THAT(take.video->requests, testing::StartsWith("Profile=12 "));
    }
}

// An ISO file's video is judged by the type of the multiplexer's H.264 input, since the file's own headers may come
// only at its end: the sequence header in the type gives the profile, its bitmap header the size and its frame time
// the rate.
TEST(Negotiation, AnIsoFilesVideoIsJudgedByTheTypeOfTheMultiplexersInput)
{
    // In units of 100 ns: 10,000,000 / 166,833 is 59.94 frames per second, the rate at which the
    // file below is made.
    constexpr REFERENCE_TIME k5994Hz = 166833;
    const struct {
        const char* profile;
        Compatibility compatibility;
        const char* syntax; // null: the recording ends in the graph's error
    } kCases[] = {
        {"high", kStop, "1.2.840.10008.1.2.4.103"},
        {"baseline", kIgnore, "1.2.840.10008.1.2.4.102"},
        {"baseline", kForce, nullptr},
    };
    for (const auto& [profile, compatibility, syntax] : kCases) {
        SCOPED_TRACE(profile);
        const Bytes file =
            MakeStream({"1280x720:rate=60000/1001", std::string("-c:v libx264 -profile:v ") + profile + " -f mp4"})
                .bytes;
        Bytes sets;
        // The parameter sets are taken from the file itself, so the type describes the very video
        // that is sent. Without them the type would carry no profile to judge, hence an assertion
        // that ends the test.
        ASSERT_GT(AvcDecoderConfig().ParseAvcCBox(file, sets), 0);
        CMediaType videoType = VideoType(FourCcSubtype("H264"), 1280, 720, 24, k5994Hz, sets);
        // The size field of the bitmap header is raised by the length of the sets, so that it
        // counts them too.
        GetBitmapInfoHeader(videoType)->biSize += static_cast<DWORD>(sets.size());

        Encoders<H264Encoder, AudioEncoder> take(StreamKind::Iso, compatibility, videoType,
                                                 AudioType(wave_tag::kRawAac), file);
        // The encoder reports an acceptable profile in each row, so only the profile in the type
        // can make the difference. That is also why connecting succeeds for the baseline file
        // under force.
        take.video->settings.profile = 2;
        Check(take.Connect());
        if (!syntax) {
            EXPECT_EQ(take.graph.RunToEnd(), kIncompatible);
            continue;
        }
        const DicomFile recorded = take.Record();
        EXPECT_EQ(recorded[tag::TransferSyntaxUid], syntax);
        EXPECT_EQ(recorded[tag::Rows] + ' ' + recorded[tag::Columns], "720 1280");
    }
}

TEST(Negotiation, WithoutEncodersTheStreamIsRecorded)
{
    Session session;
    // The strictest option is used on purpose: with no encoder to question, even stop has nothing
    // to object to.
    Check(session.properties->put_MPEG2DicomCompatibilityOption(kStop));
    session.Feed(StreamType(StreamKind::Transport), InPieces(H264Stream(), 4096));
    EXPECT_EQ(session.Record()[tag::NumberOfFrames], "13");
}

// A multiplexer, or a filter that passes its stream on, with as many inputs as it is given.
class Muxer : public TestSource {
public:
    // No stream is handed to the source, as the census only connects filters and doesn't run them.
    Muxer(StreamKind kind, std::size_t inputs) : TestSource(StreamType(kind))
    {
        for (std::size_t input = 0; input < inputs; ++input)
            AddPin<OpenInputPin>(L"Input " + std::to_wstring(input));
    }
};

struct CensusRow {
    const char* name;
    StreamKind kind;
    std::vector<CMediaType> inputs;
    HRESULT result;
    // Rows that expect an error leave this at zero: no sound may be reported then, even if the
    // inputs had some.
    std::size_t sounds = 0;
    bool behindAnotherFilter = false;
};

CMediaType Ac3Type()
{
    return AudioType(MEDIASUBTYPE_DOLBY_AC3, {.wFormatTag = wave_tag::kAc3, .nChannels = 2, .nSamplesPerSec = 48000});
}

// The list has one entry more than there are sounds, and the video takes the first: 16 sounds make
// 17 inputs.
std::vector<CMediaType> WithSounds(const CMediaType& video, std::size_t sounds)
{
    std::vector<CMediaType> inputs(sounds + 1, Ac3Type());
    inputs[0] = video;
    return inputs;
}

class Census : public testing::TestWithParam<CensusRow> {};

// The multiplexer's inputs tell what video and audio the stream holds, when they are shaped as the stream's kind
// allows.
TEST_P(Census, OfTheMultiplexersInputs)
{
    const CensusRow& row = GetParam();
    TestGraph graph;
    const ComPtr<Muxer> multiplexer = graph.Make<Muxer>(row.kind, row.inputs.size());
    for (const CMediaType& type : row.inputs)
        Check(graph.Connect(*graph.Make<TestSource>(type), *multiplexer));
    // The sink stands where the writer would be. Its connected input is the point from which the
    // multiplexer is looked for upstream.
    const ComPtr<TestSink> sink = graph.Make<TestSink>();
    if (row.behindAnotherFilter) {
        // A filter with a single input is passed over in the search; the result must be that of
        // the multiplexer behind it.
        const ComPtr<Muxer> between = graph.Make<Muxer>(row.kind, 1);
        Check(graph.Connect(*multiplexer, *between));
        Check(graph.Connect(*between, *sink));
    } else {
        Check(graph.Connect(*multiplexer, *sink));
    }

    MultiplexerInputs found;
    EXPECT_EQ(InspectMultiplexer(sink->Input(), row.kind, found), row.result);
    EXPECT_EQ(found.audio.size(), row.sounds);
}

// Sixteen sounds are the limit. A wrong number of inputs or videos gives E_FAIL, while types that
// don't suit the kind of stream give VFW_E_TYPE_NOT_ACCEPTED. In an ISO file the sound is judged
// together with the video: the same MPEG audio passes beside MPEG-2 and is refused beside H.264.
const CensusRow kCensusRows[] = {
    {"Mpeg2WithSound", StreamKind::Program, {Mpeg2Type(), Mpeg2AudioType()}, S_OK, 1},
    {"SixteenSounds", StreamKind::Transport, WithSounds(H264Type(), 16), S_OK, 16},
    {"ASeventeenthSound", StreamKind::Transport, WithSounds(H264Type(), 17), VFW_E_TYPE_NOT_ACCEPTED},
    {"ASingleInput", StreamKind::Transport, {H264Type()}, E_FAIL},
    {"TwoVideos", StreamKind::Transport, {H264Type(), H264Type(), Ac3Type()}, E_FAIL},
    {"SoundWithoutVideo", StreamKind::Transport, {Ac3Type(), Ac3Type()}, VFW_E_TYPE_NOT_ACCEPTED},
    {"H264InAProgramStream", StreamKind::Program, {H264Type(), Mpeg2AudioType()}, VFW_E_TYPE_NOT_ACCEPTED},
    {"Mpeg2InATransportStream",
     StreamKind::Transport,
     {Mpeg2Type(), AudioType(wave_tag::kMpeg)},
     VFW_E_TYPE_NOT_ACCEPTED},
    {"ProgramSoundBesideH264InAnIsoFile", StreamKind::Iso, {H264Type(), Mpeg2AudioType()}, VFW_E_TYPE_NOT_ACCEPTED},
    {"ProgramSoundBesideMpeg2InAnIsoFile", StreamKind::Iso, {Mpeg2Type(), Mpeg2AudioType()}, S_OK, 1},
    {"BehindAFilterThatPassesTheStreamOn", StreamKind::Transport, {H264Type(), Ac3Type()}, S_OK, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Multiplexers, Census, testing::ValuesIn(kCensusRows),
                         [](const auto& test) { return test.param.name; });

} // namespace
} // namespace vorn::test
