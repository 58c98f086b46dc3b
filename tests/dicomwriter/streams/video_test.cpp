/*
 * Writes MPEG video and H.264 units bit by bit and checks the start code search, both scanners,
 * the H.264 parser and the conversions of sequence headers with them. The helpers between the
 * tests supply the units, and a test joins them in the order that it is about. kSps, kPps and
 * GreyPicture belong together: the slices are written to suit these two sets, and later tests rely
 * on their 32 x 32 picture and profile 77. Where ffmpeg or ffprobe can judge the same data, their
 * result is the reference.
 */
#include "dicomwriter/streams/parsers/video/h264_scanner.h"
#include "dicomwriter/streams/parsers/video/h264_sequence_header.h"
#include "dicomwriter/streams/parsers/video/mpeg_video_scanner.h"
#include "dicomwriter/streams/parsers/video/start_codes.h"
#include "tests/dicomwriter/streams/byte_builders.h"
#include "tests/dicomwriter/streams/sample_streams.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using testing::ElementsAre;

TEST(StartCodes, AreFoundAtEveryPlaceOfEveryLength)
{
    for (std::size_t size = 3; size < 56; ++size) {
        for (std::size_t at = 0; at + 3 <= size; ++at) {
            Bytes bytes(size);
            bytes[at + 2] = 1;
            // The result points behind the start code, at the unit's first byte. A code that ends
            // the data has no such byte and gives null: with size 3 and place 0 nothing is found,
            // with size 4 it is &bytes[3].
            EXPECT_EQ(FindStartCode(bytes.data(), size), at + 3 < size ? &bytes[at + 3] : nullptr) << size << ' ' << at;
        }
    }
    const Bytes tail = {9, 0, 0, 1};
    EXPECT_EQ(FindPartialStartCode(tail.data(), 1), nullptr);
    // Ending in 0, in 0 0 or in 0 0 1, the data may hold the beginning of a unit, so each size
    // gives the place of the first zero.
    for (const std::size_t size : {2, 3, 4})
        EXPECT_EQ(FindPartialStartCode(tail.data(), size), &tail[1]);
}

// A sequence header without its extension. The last 11 bits are a 10-bit buffer size and a flag,
// so 224 means a size of 112 with the flag clear.
Bytes MpegHeader(int aspect, int rate, bool marker = true)
{
    return Unit(0xB3).Bits(12, 720).Bits(12, 576).Bits(4, aspect).Bits(4, rate).Bits(18, 9999).Bits(1, marker).Bits(
        11, 224);
}

// A picture header, its coding extension and the start of a slice. The structure is 1 for a top
// field, 2 for a bottom field and 3 for a whole frame.
Bytes MpegPicture(int structure)
{
    return Join({Unit(0x00).Bits(16, 0x000F), Unit(0xB5).Bits(4, 8).Bits(18, 0x3FFFC).Bits(2, structure), Unit(0x01)});
}

CMpegVideoScanner ScanMpeg(const std::vector<Bytes>& units)
{
    CMpegVideoScanner scanner;
    // Single bytes make every start code and every field of more than one byte cross the border
    // between two calls.
    for (const std::uint8_t byte : Join(units))
        scanner.Scan({&byte, 1});
    return scanner;
}

TEST(MpegVideoScanner, ReadsTheHeaderWithItsExtension)
{
    // Main profile at high level, 4:2:2, a width above 4095 and two thirds of the coded rate.
    const Bytes extension = Unit(0xB5).Bits(12, 0x144).Bits(3, 2).Bits(4, 0x4).Bits(22, 0x200).Bits(2, 1).Bits(5, 2);
    // A header counts only once a further unit shows where it ends; here it is the last unit.
    EXPECT_FALSE(ScanMpeg({MpegHeader(3, 3)}).HasSequenceHeader());
    // The picture in front has no header yet and must not disturb the one that follows.
    const CMpegVideoScanner scanner = ScanMpeg({MpegPicture(3), MpegHeader(3, 3), extension, MpegPicture(3)});
    ASSERT_TRUE(scanner.HasSequenceHeader());
    const MpegSequence sequence = scanner.ParseSequenceHeader().value();
    // The extension adds a 1 above the 12 bits of the width: 4096 + 720 = 4816. In 4:2:2 the
    // chroma has half the width and the full height.
    EXPECT_THAT((std::array{sequence.width, sequence.height, sequence.chromaWidth, sequence.chromaHeight}),
                ElementsAre(4816, 576, 2408, 576));
    // The period is in units of 100 ns. Rate code 3 is 25 Hz, or 400000, and the extension
    // multiplies the rate by (1 + 1) / (2 + 1), which makes the period 400000 * 3 / 2 = 600000.
    EXPECT_THAT((std::array{sequence.profile, sequence.level, sequence.framePeriod, sequence.aspectNumerator,
                            sequence.bitRateValue, sequence.vbvBufferBytes}),
                ElementsAre(4, 4, 600000, 16, 9999, 112 * 2048));
    EXPECT_TRUE(sequence.isPal);
}

TEST(MpegVideoScanner, GivesMpeg1NoProfileAndRefusesDamagedHeaders)
{
    // The unit behind the header is no extension, which marks the stream as MPEG-1.
    EXPECT_EQ(ScanMpeg({MpegHeader(1, 4), Unit(0xB8)}).ParseSequenceHeader().value().profile, 0);
    // Two aspect codes that are refused, a missing marker bit and a header without fields. Each
    // one is complete as a unit, so it is present yet cannot be parsed.
    for (const Bytes& header : {MpegHeader(0, 3), MpegHeader(5, 3), MpegHeader(2, 3, false), Bytes(Unit(0xB3))}) {
        const CMpegVideoScanner scanner = ScanMpeg({header, MpegPicture(3)});
        EXPECT_TRUE(scanner.HasSequenceHeader());
        EXPECT_FALSE(scanner.ParseSequenceHeader());
    }
}

TEST(MpegVideoScanner, CountsTwoFieldsAsOneFrame)
{
    std::vector<Bytes> units = {MpegHeader(2, 3)};
    // The fields pair up as 1 2, 3, 2 1 and 1 2: seven pictures but four frames, whichever field
    // of a pair comes first.
    for (const int structure : {1, 2, 3, 2, 1, 1, 2})
        units.push_back(MpegPicture(structure));
    const CMpegVideoScanner scanner = ScanMpeg(units);
    EXPECT_EQ(scanner.GetPictureCount(), 7U);
    EXPECT_EQ(scanner.FrameCount(), 4U);
}

// Main profile, 32 x 32, coded in fields or frames, with 4-bit frame numbers and no order counts.
const Bytes kSps = Unit(0x67).Bits(24, 0x4D001E).Ue(0).Ue(0).Ue(2).Ue(1).Bits(1, 0).Ue(1).Ue(0).Bits(5, 0b00100);
// Refers to kSps and leaves every option off, so a slice header carries no fields for order
// counts, weights or deblocking. GreyPicture depends on that.
const Bytes kPps = Unit(0x68).Ue(0).Ue(0).Bits(2, 0).Ue(0).Ue(0).Ue(0).Bits(3, 0).Ue(0).Ue(0).Ue(0).Bits(3, 0);

// The values are the bits of a slice header: the field flag, then the bottom flag. A frame writes
// only the first, as 0.
enum Structure {
    kFrame = 0,
    kTop = 0b10,
    kBottom = 0b11,
};

// A grey picture of kSps, in one slice for each macroblock.
Bytes GreyPicture(int frameNum, Structure structure, bool isIdr = false)
{
    std::vector<Bytes> slices;
    // A frame of 32 x 32 has four macroblocks of 16 x 16, a field of half the height has two.
    for (int macroblock = 0; macroblock < (structure == kFrame ? 4 : 2); ++macroblock) {
        Unit slice(isIdr ? 0x65 : 0x61);
        slice.Ue(macroblock).Ue(7).Ue(0).Bits(4, frameNum).Bits(structure == kFrame ? 1 : 2, structure);
        // An IDR slice has an identifier here and two marking flags instead of one; the second of
        // them is the bit that both kinds write below.
        if (isIdr)
            slice.Ue(0).Bits(1, 0);
        // The macroblock is predicted from the mean of its neighbours and has no coefficients.
        // Alone in its slice it has no neighbours, which gives mid grey. The conversion to Bytes
        // adds the stop bit.
        slices.push_back(slice.Bits(1, 0).Ue(0).Ue(3).Ue(0).Ue(0).Bits(1, 1));
    }
    return Join(slices);
}

TEST(H264Scanner, CountsFieldPicturesAsFfprobeDoes)
{
    // Eight pictures make five frames: two fields with number 0, a frame, two fields with number 2
    // in reverse order, two with number 3 and a last frame.
    const Bytes stream = Join({kSps, kPps, GreyPicture(0, kTop, true), GreyPicture(0, kBottom), GreyPicture(1, kFrame),
                               GreyPicture(2, kBottom), GreyPicture(2, kTop), GreyPicture(3, kTop),
                               GreyPicture(3, kBottom), GreyPicture(4, kFrame)});
    H264Scanner scanner;
    scanner.Scan(stream);
    scanner.Finish();
    EXPECT_EQ(scanner.FrameCount(), 5U);
    EXPECT_EQ(DecodedFrames(stream, "h264"), 5);
    EXPECT_TRUE(scanner.Description().value().interlaced);
}

TEST(H264Parser, FindsAHeaderOnlyInFrontOfASlice)
{
    const Bytes idr = GreyPicture(0, kFrame, true);
    const Bytes junk = {7, 7, 0, 0, 1, 0x09, 0x10};
    const Bytes damagedSps = Unit(0x67).Bits(8, 77);
    // On success the span moves to the sequence set that starts the header, past junk or a damaged
    // set; otherwise it stays at the beginning. An IDR slice adds 16 to the flags and another
    // slice 32, while unit 0x0C ends the search before the slice behind it is seen.
    const struct {
        Bytes bytes;
        ParseResult result;
        std::size_t headerAt = 0;
        unsigned frameFlags = 8;
    } kCases[] = {
        {Join({junk, kSps, kPps, Unit(0x06), idr}), ParseResult::Found, junk.size(), 8 | 16},
        {Join({kSps, kPps, GreyPicture(1, kFrame)}), ParseResult::Found, 0, 8 | 32},
        {Join({damagedSps, kSps, kPps, idr}), ParseResult::Found, damagedSps.size(), 8 | 16},
        {Join({kSps, kPps}), ParseResult::NotFound},
        {Join({kSps, idr}), ParseResult::NotFound, 0, 8 | 16},
        {Join({kSps, kPps, Unit(0x0C), idr}), ParseResult::NotFound},
        {Join({kSps, kPps, Unit(0x93)}), ParseResult::Unsupported},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(&test - kCases);
        CParseH264 parser;
        ByteSpan data = test.bytes;
        EXPECT_EQ(parser.ParseHeader(data), test.result);
        EXPECT_EQ(data.data(), &test.bytes[test.headerAt]);
        EXPECT_EQ(parser.FrameFlags(), test.frameFlags);
        // A sequence set that was read without a full header must not show in the description.
        EXPECT_EQ(parser.StreamInfo().width, test.result == ParseResult::Found ? 32 : 0);
    }
}

TEST(H264Parser, KeepsAHeaderThatConfirmsTheDescription)
{
    const Bytes stream = Join({kPps, kSps, kPps, GreyPicture(0, kFrame, true)});
    ByteSpan data = stream;
    CParseH264 parser;
    ASSERT_EQ(parser.ParseHeader(data), ParseResult::Found);
    // Sets are kept without their three-byte start code.
    EXPECT_THAT(parser.SequenceSets(), ElementsAre(Copy(Tail(kSps, 3))));
    parser.FreeParamSets();
    EXPECT_TRUE(parser.PictureSets().empty());

    h264::H264StreamInfo info;
    std::size_t position = 0;
    // With nothing behind it, the set might still go on. In the stream the next start code ends
    // it, and the position moves to where the set begins, behind the first kPps.
    EXPECT_EQ(CParseH264::ParseSPS(info, kSps), ParseResult::NeedMore);
    ASSERT_EQ(CParseH264::ParseSPSAt(info, stream, position), ParseResult::Found);
    EXPECT_EQ(position, kPps.size());
    // Equal values confirm the header. After that, SetVideoInfo with another width and other bytes
    // must change neither the confirmed header nor the description.
    parser.CompareVideoInfo(info, kSps);
    info.width = 64;
    parser.SetVideoInfo(info, kPps);
    EXPECT_EQ(Copy(parser.ConfirmedHeader().Bytes()), kSps);
    EXPECT_EQ(parser.StreamInfo().width, 32);

    EXPECT_EQ(parser.SetFrameFlags(0xFF & ~CParseH264::kIdrSlice), 16U | 32);
    EXPECT_EQ(parser.GrowTail(100), ParseResult::Found);
    EXPECT_EQ(parser.TailBuffer().Capacity(), 100);
}

// Replaces the three-byte start code by a two-byte length: the 7 bytes of kPps become 0, 4 and its
// last 4 bytes. The high byte is fixed at 0, so a unit may have at most 255 bytes behind its start
// code.
Bytes LengthPrefixed(const Bytes& unit)
{
    return Join({{0, std::uint8_t(unit.size() - 3)}, Copy(Tail(unit, 3))});
}

TEST(H264Parser, StepsThroughUnitsOfEitherFraming)
{
    CParseH264 parser;
    // The unit at the front is passed over and the next one comes back with its prefix. The span
    // points into the joined temporary, so it is copied within the same expression.
    EXPECT_EQ(Copy(parser.FindNextUnit(Join({kSps, kPps}))), kPps);
    parser.SetSyncWordLength(2);
    EXPECT_EQ(Copy(parser.FindNextUnit(Join({LengthPrefixed(kSps), LengthPrefixed(kPps)}))), LengthPrefixed(kPps));
    EXPECT_EQ(parser.ReadSyncWord(Bytes{1, 2, 3}, 1), 0x0203U);
    // Only one byte is left at this position, too few for a sync word of two.
    EXPECT_FALSE(parser.ReadSyncWord(Bytes{1, 2, 3}, 2));
}

TEST(AvcRecord, IsBuiltAsFfmpegBuildsIt)
{
    const Bytes file = MakeStream({"64x64:rate=25", "-c:v libx264 -profile:v main -f mp4"}).bytes;
    AvcDecoderConfig config;
    Bytes sets;
    ASSERT_GT(config.ParseAvcCBox(file, sets), 0);
    EXPECT_EQ(config.profileIndication, 77);

    const Bytes box = BuildAvcCRecord(sets).value();
    // The record rebuilt from the sets must occur in ffmpeg's file byte for byte, including the
    // size and type of its box.
    EXPECT_NE(std::search(file.begin(), file.end(), box.begin(), box.end()), file.end());
    EXPECT_EQ(config.ParseAvcCBox(Head(box, box.size() - 1), sets), 0);
    // Without the 8 bytes of size and type the record is parsed by itself, and the missing last
    // byte is reported as damage instead of 0.
    EXPECT_EQ(config.ParseAvcCRecord(Tail(Head(box, box.size() - 1), 8), sets), AvcDecoderConfig::kDamaged);
    EXPECT_FALSE(BuildAvcCRecord(kSps));
}

// A format block with `header` behind a bitmap header, which may claim more bytes than there are.
Bytes FormatBlock(std::size_t bitmapAt, std::size_t headerAt, const Bytes& header, int excess = 0)
{
    Bytes block(headerAt);
    // Only the lowest byte of the size is written, so 40, the header and the excess together must
    // stay below 256.
    block[bitmapAt] = std::uint8_t(40 + header.size() + excess);
    return Join({block, header});
}

TEST(H264SequenceHeader, ComesOutOfEveryFormWithItsProfile)
{
    const Bytes annexB = Join({{0}, kSps, {0}, kPps});
    const Bytes prefixed = Join({LengthPrefixed(kSps), LengthPrefixed(kPps)});
    const Bytes box = BuildAvcCRecord(prefixed).value();
    // The count in front is little-endian and includes its own two bytes; the two bytes behind the
    // counted part must be dropped.
    const Bytes counted = Join({{std::uint8_t(annexB.size() + 2), 0}, annexB, {9, 9}});
    // The header begins 40 bytes behind the start of the bitmap header, as in 48 + 40 = 88, and
    // for Mpeg2Video another 20 bytes later, at 72 + 40 + 20 = 132.
    const std::tuple<VideoFormatType, Bytes, int> kForms[] = {
        {VideoFormatType::VideoInfo, FormatBlock(48, 88, box), kAvcCHeader},
        {VideoFormatType::VideoInfo, FormatBlock(48, 88, annexB, 100), kStartCodeHeader},
        {VideoFormatType::VideoInfo2, FormatBlock(72, 112, counted), kStartCodeHeader},
        {VideoFormatType::Mpeg2Video, FormatBlock(72, 132, Join({prefixed, {0, 0, 0}})), kLengthPrefixedHeader},
        {VideoFormatType::Mpeg2Video, FormatBlock(72, 132, annexB), kStartCodeHeader},
    };
    // One object takes all forms in turn, so each call has to replace what the one before it left.
    CH264SequenceHeader header;
    for (const auto& [type, block, kind] : kForms) {
        EXPECT_EQ(header.GetSequenceHeaderFromMediaType(type, block), S_OK);
        EXPECT_EQ(Copy(header.Header()), annexB);
        // The length size is 4 even for input with two-byte prefixes, in line with the four-byte
        // start codes of the result.
        EXPECT_THAT((std::array{header.Kind(), int(header.Profile()), header.NalLengthSize()}),
                    ElementsAre(kind, 77, 4));
    }

    EXPECT_EQ(header.GetSequenceHeaderFromMediaType(VideoFormatType::VideoInfo, FormatBlock(48, 88, {})), S_OK);
    // An empty header is accepted, but the profile 77 of the last form must not survive it.
    EXPECT_EQ(header.Profile(), 0);
    EXPECT_EQ(header.GetSequenceHeader(Bytes{9, 0, 1, 2}, false, false), CH264SequenceHeader::kNoStartCode);
    // With the last argument true, the byte behind the header comes back as its kind.
    EXPECT_EQ(header.GetSequenceHeader(Join({annexB, {7}}), false, true), S_OK);
    EXPECT_EQ(header.Kind(), 7);

    // One prefixed set alone is not enough to be recognized; with the picture set behind it the
    // kind is 3.
    EXPECT_THAT((std::array{DetectSequenceHeaderKind(box), DetectSequenceHeaderKind(annexB),
                            DetectSequenceHeaderKind(prefixed), DetectSequenceHeaderKind(LengthPrefixed(kSps))}),
                ElementsAre(1, 2, 3, 0));
}

} // namespace
} // namespace vorn::test
