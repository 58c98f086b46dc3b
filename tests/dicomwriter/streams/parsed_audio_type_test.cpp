// The audio that the portable parser describes, in the platform's own media type.
#include "common/media/input_types.h"
#include "dicomwriter/streams/parsed_audio_type.h"
#include "dicomwriter/streams/parsers/audio/mpeg_audio_parser.h"
#include "dshow/fourcc.h"
#include "tests/dicomwriter/streams/byte_builders.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

TEST(ParsedAudioType, CarriesTheParsedFormatAsAnAudioTypeThatTheAudioCheckTakes)
{
    // The size follows from the header: 144 * 192000 / 48000 = 576 bytes, so the second frame
    // begins exactly where the first one ends.
    const Bytes layer2 = AudioFrame(0xFFFDA444, 576); // 192 kbit/s at 48 kHz
    const Bytes stream = Join({layer2, layer2});
    CParseMpeg1Audio mpeg;
    CParseMpeg1Audio rawAac;
    // Raw AAC has no frame header to read, so rate, channels and extra data are set before
    // ParseHeader, which is then expected to accept the same bytes although they hold no AAC.
    rawAac.SetRawAacFormat(44100, 2);
    rawAac.SetExtraData(Bytes{0x12, 0x10});
    const struct {
        CParseMpeg1Audio& parser;
        GUID subtype;
    } kCases[] = {
        {mpeg, MEDIASUBTYPE_MPEG1AudioPayload},
        {rawAac, FourCcSubtype("mp4a")},
    };
    for (const auto& [parser, subtype] : kCases) {
        // Each case starts from a fresh span over the whole stream, wherever the parser before it
        // left its own.
        ByteSpan data = stream;
        ASSERT_EQ(parser.ParseHeader(data), ParseResult::Found);
        const std::vector<std::uint8_t>& block = parser.MediaType().formatBlock;

        CMediaType type;
        ASSERT_EQ(MakeAudioMediaType(parser.MediaType(), type), S_OK);
        EXPECT_EQ(type.majortype, MEDIATYPE_Audio);
        EXPECT_EQ(type.subtype, subtype);
        EXPECT_EQ(type.formattype, FORMAT_WaveFormatEx);
        EXPECT_TRUE(type.bFixedSizeSamples);
        EXPECT_FALSE(type.bTemporalCompression);
        // Length and content are compared together, so a block that lost its extra data or gained
        // bytes fails as well.
        EXPECT_EQ(Copy({type.pbFormat, type.cbFormat}), block);
        EXPECT_EQ(CheckAudioInputType(type, kAcceptAnyAudio), S_OK);
    }
}

} // namespace
} // namespace vorn::test
