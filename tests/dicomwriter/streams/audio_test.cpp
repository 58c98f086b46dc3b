/*
 * Checks how audio is recognised in three ways: by a parser that is fed a stream in pieces, by a
 * search through a complete buffer, and from the header of a private substream. Input comes from
 * encoded sounds or from frames built by hand out of a header word and a length. The parser's
 * ParseHeader settles the format and moves the caller's span to the first frame, from where
 * FindNextFrame leads from one frame to the next.
 */
#include "dicomwriter/streams/parsers/audio/mpeg_audio_parser.h"
#include "dicomwriter/streams/parsers/audio/mpeg_audio_stream.h"
#include "dicomwriter/streams/parsers/audio/private_audio.h"
#include "tests/dicomwriter/streams/byte_builders.h"
#include "tests/dicomwriter/streams/sample_streams.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using testing::ElementsAre;

// In the order of the expected values: tag, channels, samples per second, bytes per second and
// block size. The 32-bit fields are converted because braces do not allow narrowing.
std::array<int, 5> Fields(const AudioFormat& format)
{
    return {format.wFormatTag, format.nChannels, int(format.nSamplesPerSec), int(format.nAvgBytesPerSec),
            format.nBlockAlign};
}

// A frame holds 1152 samples, so its length is 144 times the bit rate over the sample rate: 144 *
// 128000 / 44100 gives 417, rounded down, and 144 * 192000 / 48000 gives 576 for the next
// constant.
const Bytes kLayer3 = AudioFrame(0xFFFB9064, 417); // 128 kbit/s at 44.1 kHz
const Bytes kLayer2 = AudioFrame(0xFFFDA444, 576); // 192 kbit/s at 48 kHz, joint stereo, original

TEST(MpegAudioParser, DescribesFfmpegsStreamsAndWalksThemToTheEnd)
{
    const struct {
        const char* sound;
        const char* coding;
        std::array<int, 5> fields;
        std::size_t formatSize;
        // Counted in ticks of 90 kHz. 1152 samples at 48000 last 2160, and 1024 samples of AAC
        // last 1920; 1152 at 44100 and 576 at 22050 both give 2351, rounded down.
        int duration;
    } kStreams[] = {
        {"48000", "-ac 2 -b:a 192k -f mp2", {0x50, 2, 48000, 24000, 576}, 40, 2160},
        {"44100", "-b:a 64k -write_xing 0 -f mp3", {0x55, 1, 44100, 8000, 208}, 30, 2351},
        {"22050", "-b:a 32k -write_xing 0 -f mp3", {0x55, 1, 22050, 4000, 208}, 30, 2351},
        {"48000", "-ac 6 -f adts", {0xFF, 6, 48000, 16000, 2}, 18, 1920},
    };
    for (const auto& stream : kStreams) {
        SCOPED_TRACE(stream.coding);
        const Bytes bytes = MakeSound(stream.sound, stream.coding);
        CParseMpeg1Audio parser;
        ByteSpan data = bytes;
        ASSERT_EQ(parser.ParseHeader(data), ParseResult::Found);
        // The span now starts behind the tag, or where it did if the stream has none.
        EXPECT_EQ(data.data(), &bytes[parser.GetId3Length()]);
        EXPECT_EQ(Fields(parser.MediaType().Format()), stream.fields);
        EXPECT_EQ(parser.MediaType().formatBlock.size(), stream.formatSize);

        // Each frame's end is the start of the next, so the loop finishes only if the frames reach
        // the last byte exactly.
        for (CParseMpeg1Audio::FrameExtent frame{}; !data.empty(); data = data.subspan(frame.end)) {
            ASSERT_EQ(parser.FindNextFrame(data, frame), ParseResult::Found);
            ASSERT_EQ(data[0], 0xFF);
            ASSERT_EQ(frame.duration, stream.duration);
        }
    }
}

TEST(MpegAudioParser, WaitsForATagAndTwoFramesThatComeInPieces)
{
    // The size in an ID3 tag has seven bits to a byte and leaves out the ten bytes of the header:
    // 2 * 128 + 1 + 10 makes 267. The filling of 0xFF resembles the start of a frame, so the tag
    // must be skipped by its size.
    Bytes tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1};
    tag.resize(267, 0xFF);
    const Bytes stream = Join({tag, kLayer2, kLayer2});
    CParseMpeg1Audio parser;
    // Given in bits per second, it shows as 1000 bytes per second below, while the bit rate inside
    // the format block stays at 192000.
    parser.SetBitrateOverride(8000);
    ByteSpan data;
    for (const std::uint8_t& byte : stream) {
        data = {&byte, 1};
        // Even a complete first frame is not enough; only the last byte of the second one confirms
        // it.
        ASSERT_EQ(parser.ParseHeader(data), &byte == &stream.back() ? ParseResult::Found : ParseResult::NotFound);
    }
    // The last call passed a single byte, yet the span now covers both frames, so it points to
    // what the parser has gathered and no longer to the caller's data.
    EXPECT_EQ(Copy(data), Join({kLayer2, kLayer2}));
    EXPECT_EQ(parser.GetId3Tag().value().bytes, tag);
    EXPECT_EQ(parser.MediaType().Format().nAvgBytesPerSec, 1000U);
    EXPECT_THAT(Copy(Tail(parser.MediaType().formatBlock, 16)),
                ElementsAre(22, 0, 2, 0, 0x00, 0xEE, 2, 0, 2, 0, 1, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    CParseMpeg1Audio::FrameExtent frame{};
    // One byte short of the 576 asks for more data, whereas a whole frame of another layer does
    // not match the format found before.
    EXPECT_EQ(parser.FindNextFrame(Head(kLayer2, 575), frame), ParseResult::NeedMore);
    EXPECT_EQ(parser.FindNextFrame(kLayer3, frame), ParseResult::NotFound);
    EXPECT_EQ(parser.FindNextFrame(Join({kLayer2, {0}, kLayer2}), frame), ParseResult::Found);
    // The stray byte is counted in: 1 + 576.
    EXPECT_EQ(frame.end, 577U);
}

TEST(MpegAudioParser, WantsTwoLikeFramesBackToBack)
{
    const Bytes mpeg25 = AudioFrame(0xFFE29064, 522);
    const Bytes paddedLayer1 = AudioFrame(0xFFFF4200, 140);
    // The second frame must follow at once and agree with the first. The one of 522 bytes has
    // another bit rate and is refused; the one of 418 differs only in its padding bit and is
    // accepted.
    const std::pair<Bytes, ParseResult> kCases[] = {
        {Join({mpeg25, mpeg25}), ParseResult::NotFound},
        {Join({kLayer3, {0}, kLayer3}), ParseResult::NotFound},
        {Join({kLayer3, AudioFrame(0xFFFBA064, 522)}), ParseResult::NotFound},
        {Join({kLayer3, AudioFrame(0xFFFB9264, 418)}), ParseResult::Found},
        {Join({paddedLayer1, AudioFrame(0xFFFF4000, 136)}), ParseResult::NotFound},
    };
    for (const auto& [bytes, result] : kCases) {
        ByteSpan data = bytes;
        EXPECT_EQ(CParseMpeg1Audio().ParseHeader(data), result);
    }
}

TEST(MpegAudioParser, DeliversAGivenRawAacFormat)
{
    CParseMpeg1Audio parser;
    parser.SetRawAacFormat(44100, 2);
    parser.SetExtraData(Bytes{0x12, 0x10});
    // The data holds a Layer II frame, but the format that was set beforehand wins over it.
    ByteSpan data = kLayer2;
    ASSERT_EQ(parser.ParseHeader(data), ParseResult::Found);
    EXPECT_EQ(parser.MediaType().subtype, 0x6134706DU);
    EXPECT_THAT(Fields(parser.MediaType().Format()), ElementsAre(0xFF, 2, 44100, 88200, 2));
    // The two bytes of extra data follow their own length, which is 2.
    EXPECT_THAT(Copy(Tail(parser.MediaType().formatBlock, 16)), ElementsAre(2, 0, 0x12, 0x10));
}

TEST(MpegAudioStream, TakesTheFirstFrameThatTheNextConfirms)
{
    // The first header announces 576 bytes, but no frame starts there, so the one at 10 is taken.
    // It is 417 long, and with the two zeros after it the next begins at 429, which makes the
    // distance 419. The last frame starts at 846.
    const Bytes bytes = Join({AudioFrame(0xFFFDA444, 10), kLayer3, {0, 0}, kLayer3, kLayer3});
    const CMpegAudioStream stream(bytes);
    EXPECT_EQ(stream.FirstFrame().Offset(), 10);
    EXPECT_EQ(stream.FirstFrame().Header().FrameSize(), 417);
    EXPECT_EQ(stream.FirstFrame().DistanceToNext(), 419);
    EXPECT_EQ(stream.BytesPerSecond(), 16000);
    // Searches backwards from 1000, while the next line searches forwards.
    EXPECT_EQ(CMpegAudioFrame(bytes, 1000, false, true).Offset(), 846);
    EXPECT_EQ(CMpegAudioFrame(bytes, 426, true, false).Offset(), 429);
    // The frame at 429 is found from 426, three bytes before it, but no longer from 425.
    EXPECT_THAT([&] { CMpegAudioFrame(bytes, 425, true, false); },
                testing::ThrowsMessage<CMPAException>("No subsequent frame found within tolerance range."));

    // Nothing at all, a frame that comes only after 16385 zero bytes, and a lone header with too
    // little behind it.
    for (const Bytes& silence : {Bytes(), Join({Bytes(16385), kLayer3}), AudioFrame(0xFFFB0064, 99)})
        EXPECT_THAT([&] { CMpegAudioStream{silence}; }, testing::ThrowsMessage<CMPAException>("No frame found."));
    EXPECT_EQ(CMPAException(CMPAException::kCannotRead, L"a.mp3", L"Read").Describe(),
              L"a.mp3: 'Read'\nCan't read from file.");
}

TEST(PrivateAudio, IsReadFromItsSubstreamOrSearchedFor)
{
    const Bytes surround = MakeSound("32000", "-ac 6 -f ac3");
    // The first two bytes are the sync word of AC-3. One case puts a lone 0x0B in front of them,
    // so the search must not skip the real start after that false one.
    const Bytes stereo = {0x0B, 0x77, 0, 0, 0x10, 0x40, 0x40, 0x00};
    const struct {
        Bytes payload;
        ParseResult result;
        // Left at zero by the cases that find nothing, which therefore also require that the
        // format stays unfilled.
        std::array<int, 5> fields{};
    } kCases[] = {
        {Join({{0x81, 1, 0, 1}, surround}), ParseResult::Found, {0x2000, 6, 32000, 64000, 1}},
        {Join({{5, 0x0B}, stereo}), ParseResult::Found, {0x2000, 2, 48000, 96000, 1}},
        {{0xA2, 1, 0, 4, 0x00, 0x05, 0x80}, ParseResult::Found, {0, 6, 48000, 576000, 12}},
        {{0xA2, 1, 0, 4, 0x00, 0xC1, 0x80}, ParseResult::NotFound},
        {{0xA2, 1, 0, 4, 0x00, 0x01}, ParseResult::NotFound},
        {{0x0B, 0x77, 0, 0, 0xC0, 0x40, 0x40, 0x00}, ParseResult::NotFound},
        {Copy(Head(stereo, 6)), ParseResult::NotFound},
        {Join({{0x80, 1, 0, 1}, Bytes(20)}), ParseResult::Failed},
        {{}, ParseResult::NotFound},
    };
    for (const auto& test : kCases) {
        // The rows have no names, so a failure is reported with the index of its row.
        SCOPED_TRACE(&test - kCases);
        AudioFormat format;
        ByteSpan data = test.payload;
        std::uint8_t substream = 0;
        EXPECT_EQ(GetAudioHeader(format, data, substream), test.result);
        EXPECT_EQ(Fields(format), test.fields);
    }
}

} // namespace
} // namespace vorn::test
