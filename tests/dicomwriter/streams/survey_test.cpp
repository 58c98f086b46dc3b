/*
 * Cuts streams into pieces, feeds them to a StreamSurvey and compares what it gathered with
 * ffprobe's frame count and the known picture and sound. Survey does the feeding and turns the
 * results into plain Findings that the tests can compare. Most streams come from ffmpeg; transport
 * packets and boxes made by hand cover layouts that need exact bytes. The last test calls
 * FindMpegAudioPacket directly, without a survey.
 */
#include "dicomwriter/streams/parsers/stream_survey.h"
#include "tests/dicomwriter/streams/byte_builders.h"
#include "tests/dicomwriter/streams/sample_streams.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

struct Sound {
    // In the cases below, layer 2 and LPCM sound are expected with 0, MP3 with 0x55, AC-3 with
    // 0x2000 and AAC with 0xFF.
    std::uint16_t tag;
    int channels;
    int rate;

    bool operator==(const Sound&) const = default;
};

struct Findings {
    int frames = 0;
    int width = 0;
    int height = 0;
    std::vector<Sound> sounds;
};

// Each piece is a temporary copy that is gone after the statement, so the survey has to carry over
// by itself whatever spans two pieces. Finish comes after the last piece and before any result is
// read. A size of 0 means that no video header was found.
Findings Survey(StreamKind kind, ByteSpan bytes, std::size_t pieceSize)
{
    StreamSurvey survey(kind);
    for (; !bytes.empty(); bytes = Tail(bytes, pieceSize))
        survey.Scan(Copy(Head(bytes, pieceSize)));
    survey.Finish();

    Findings findings;
    findings.frames = int(survey.FrameCount());
    if (const auto info = survey.H264Description())
        std::tie(findings.width, findings.height) = std::pair(info->width, info->height);
    if (const auto sequence = survey.Mpeg2Video().ParseSequenceHeader())
        std::tie(findings.width, findings.height) = std::pair(sequence->width, sequence->height);
    for (const AudioFormat& format : survey.Audio().Formats())
        findings.sounds.push_back({format.wFormatTag, format.nChannels, int(format.nSamplesPerSec)});
    return findings;
}

struct Case {
    const char* name;
    StreamKind kind;
    std::string coding;
    // What goes into the stream, while `sounds` is what the survey should report. The Iso cases
    // with sound expect an empty list.
    std::string sound{};
    std::vector<Sound> sounds{};
};

// Has to stand before kCases, whose strings are built from it: objects of one source file are
// initialized in the order of their definition.
const std::string kH264 = "-c:v libx264 -preset veryfast ";
// The first case maps its single mono sine twice and changes only the second copy to two channels
// at 32000 Hz, so that the two entries differ.
const Case kCases[] = {
    {"Mpeg2WithTwoSounds",
     StreamKind::Program,
     "-map 0 -map 1 -map 1 -c:v mpeg2video -bf 2 -c:a mp2 -ac:a:1 2 -ar:a:1 32000 -f vob",
     "48000",
     {{0, 1, 48000}, {0, 2, 32000}}},
    {"Mpeg2InTinyPackets", StreamKind::Program, "-c:v mpeg2video -flags +ildct -packetsize 67 -f vob"},
    {"Mpeg1SystemStream", StreamKind::Program, "-c:v mpeg1video -f mpeg", "44100", {{0, 1, 44100}}},
    {"SlicedWithAac", StreamKind::Transport, kH264 + "-slices 5 -c:a aac -f mpegts", "48000", {{0xFF, 1, 48000}}},
    {"InterlacedWithAc3",
     StreamKind::Transport,
     kH264 + "-flags +ildct -c:a ac3 -ac 6 -f mpegts",
     "44100",
     {{0x2000, 6, 44100}}},
    {"WithMp3", StreamKind::Transport, kH264 + "-c:a libmp3lame -ac 2 -f mpegts", "32000", {{0x55, 2, 32000}}},
    {"TimedPacketsWithAc3",
     StreamKind::Transport,
     kH264 + "-c:a ac3 -mpegts_m2ts_mode 1 -f mpegts",
     "48000",
     {{0x2000, 1, 48000}}},
    // Raw noise holds every sync word there is.
    {"SilentNoise", StreamKind::Transport, kH264 + "-vf noise=alls=100:allf=t -qp 1 -f mpegts"},
    {"Mp4WithSoundFirst", StreamKind::Iso, kH264 + "-map 1 -map 0 -f mp4", "48000"},
    {"Mp4WithIndexFirst", StreamKind::Iso, kH264 + "-movflags faststart -f mp4"},
    {"FragmentedMp4", StreamKind::Iso, kH264 + "-g 4 -movflags frag_keyframe -f mp4", "48000"},
};

class SurveyOfFfmpegStream : public testing::TestWithParam<Case> {};

TEST_P(SurveyOfFfmpegStream, AgreesWithFfprobeHoweverItIsCut)
{
    const Case& test = GetParam();
    const SampleStream stream = MakeStream({"180x100:rate=25", test.coding, test.sound});
    // One byte at a time splits every header; 188 is the length of a transport packet, 1000 is no
    // multiple of it, and the last size takes up to a megabyte at once.
    for (const std::size_t pieceSize : {1, 2, 7, 188, 1000, 1 << 20}) {
        SCOPED_TRACE(pieceSize);
        const Findings findings = Survey(test.kind, stream.bytes, pieceSize);
        EXPECT_EQ(findings.frames, stream.decodedFrames);
        EXPECT_EQ(std::pair(findings.width, findings.height), std::pair(180, 100));
        EXPECT_EQ(findings.sounds, test.sounds);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, SurveyOfFfmpegStream, testing::ValuesIn(kCases), [](auto& info) { return info.param.name; });

TEST(StreamSurvey, CountsFromTheFirstHeaderOfARecordingJoinedMidway)
{
    const std::pair<StreamKind, std::string> kStreams[] = {
        {StreamKind::Program, "-c:v mpeg2video -g 5 -q:v 2 -f vob"},
        {StreamKind::Transport, kH264 + "-g 5 -bf 0 -qp 5 -f mpegts"},
    };
    for (const auto& [kind, coding] : kStreams) {
        const Bytes whole = MakeStream({"180x100:rate=25", coding}).bytes;
        // The cut falls inside a packet: 5 * 188 = 940, so the transport stream begins 61 bytes
        // into its sixth packet. With 13 frames and a key picture at least every 5, later headers
        // remain to start from.
        const Bytes late = Copy(Tail(whole, 1001));
        EXPECT_EQ(Survey(kind, late, 333).frames, DecodedFrames(late, kind == StreamKind::Program ? "mpeg" : "mpegts"));
    }
}

// One packet of 188 bytes, filled up by an adaptation field in front of the payload. For 8 bytes
// of payload the field length is 175 and the part before the payload 180 bytes. The payload may
// have at most 183 bytes and the pid must fit into one byte.
Bytes TransportPacket(int pid, bool beginsPes, const Bytes& payload)
{
    Bytes packet = {0x47, std::uint8_t(beginsPes ? 0x40 : 0), std::uint8_t(pid), 0x30,
                    std::uint8_t(183 - payload.size())};
    packet.resize(188 - payload.size());
    return Join({packet, payload});
}

TEST(StreamSurvey, TellsPrivateAudioFromOtherPrivateData)
{
    // The PES header is cut behind its eighth byte. For pid 33 the rest arrives in the next
    // packet, so the header must be joined before its length byte, 2, can lead to the payload.
    const Bytes start = {0, 0, 1, 0xBD, 0, 0, 0x80, 0};
    const Bytes restOfHeader = {2, 0xFF, 0xFF};
    // The byte 0x11 gives the expected format: its bits 00 01 0 001 stand for 16 bits, 96000 Hz
    // and 1 + 1 channels.
    const Bytes lpcm = {0xA0, 1, 0, 4, 0x00, 0x11, 0x80};
    const Bytes subtitles = {0x20, 0x00, 0x0B, 0x77, 0, 0, 0x10, 0x40, 0x40, 0x00}; // one chance AC-3 header
    const Bytes stream = Join({
        TransportPacket(32, true, Join({start, restOfHeader, subtitles})),
        TransportPacket(33, true, start),
        TransportPacket(33, false, Join({restOfHeader, lpcm})),
    });
    EXPECT_THAT(Survey(StreamKind::Transport, stream, 100).sounds, testing::ElementsAre(Sound{0, 2, 96000}));
}

TEST(StreamSurvey, PassesOverAnIsoBoxWithA64BitSize)
{
    const SampleStream stream = MakeStream({"64x64:rate=25", kH264 + "-f mp4"});
    // A 32-bit size of 1 means that the real size follows the type in 8 bytes: 4 + 4 + 8 + 3 = 19.
    // Pieces of 5 bytes split that field, and a wrong size would miss the box that starts at byte
    // 19.
    const Bytes large = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 19, 1, 2, 3};
    EXPECT_EQ(Survey(StreamKind::Iso, Join({large, stream.bytes}), 5).frames, stream.decodedFrames);
}

TEST(ProgramStream, FindsTheFirstAudioPacket)
{
    const Bytes pack = {0, 0, 1, 0xBA, 0x44};
    const Bytes video = {0, 0, 1, 0xE0, 0, 0};
    const Bytes audio = {0, 0, 1, 0xC3, 1, 2};
    std::uint8_t id = 0;
    std::uint16_t length = 0;
    // The result is the position behind the six header bytes: 5 + 6 + 6 = 17. The length is
    // big-endian, 1 * 256 + 2 = 258.
    EXPECT_EQ(FindMpegAudioPacket(Join({pack, video, audio}), id, length), 17);
    EXPECT_EQ(id, 0xC3);
    EXPECT_EQ(length, 258);
    // The end code stops the search although audio follows, and `id` keeps the last packet passed.
    // Below, five bytes are too few to hold the length.
    EXPECT_EQ(FindMpegAudioPacket(Join({video, {0, 0, 1, 0xB9}, audio}), id, length), -1);
    EXPECT_EQ(id, 0xE0);
    EXPECT_EQ(FindMpegAudioPacket(Head(audio, 5), id, length), -1);
}

} // namespace
} // namespace vorn::test
