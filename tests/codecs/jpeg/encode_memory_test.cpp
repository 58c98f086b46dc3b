/*
 * Checks the JPEG encoder by what comes out of it: a synthetic picture goes into a JpegBitmap, is
 * coded, and the stream is either taken apart by its markers or decoded and compared with the
 * source by Psnr. Lossy cases ask for a floor in decibels, while cases that must lose nothing ask
 * for kExact, equal samples or equal bytes. Quality 0 selects the lossless process, and larger
 * numbers quantise more coarsely. The geometry and band tests go below the bitmap call and work on
 * a JpegState directly. Each test builds its own pictures and states, so their order does not
 * matter.
 */
#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/io/memory.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

namespace vorn::jpeg {
namespace {

using namespace test;
using namespace std::string_view_literals;
using testing::ElementsAre;

// Fills a 16-bit bitmap with packed 4:2:2 pixels whose luma comes from lumaAt and whose chroma is
// the same everywhere, so that chroma subsampling alone cannot change the picture.
JpegBitmap PackedYuv(int width, int height, std::uint32_t fourCc, auto lumaAt, std::uint8_t u, std::uint8_t v)
{
    JpegBitmap bitmap(width, -height, 16);
    // YUY2 stores luma first in each byte pair and UYVY stores it second; the chroma sample takes
    // the other byte.
    const int luma = fourCc == kFourCcYuy2 ? 0 : 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.Rows()[y];
        // Two pixels share one U and one V, so an odd width is filled up to a whole pair. At width
        // 21 the loop writes 22 pixels, 44 bytes, which is also what 42 bytes come to when a DIB
        // row is rounded up to a multiple of four.
        for (int x = 0; x < (width + 1) / 2 * 2; ++x) {
            row[2 * x + luma] = static_cast<std::uint8_t>(lumaAt(x, y));
            // Even pixels carry U and odd ones V: with YUY2 the first pair becomes Y U Y V, with
            // UYVY it becomes U Y V Y.
            row[2 * x + 1 - luma] = x % 2 ? v : u;
        }
    }
    bitmap.header.biCompression = fourCc;
    // The rows were filled from the top under a negative height. For a video format it is the
    // positive height that means top-down, so the sign has to change together with the FourCC.
    bitmap.header.biHeight = height;
    return bitmap;
}

TEST(JpegEncode, LossyFormatsDecodeInAnotherDecoder)
{
    // The floors follow the chroma loss: with the colour picture, 0x22 has to reach 34 dB, 0x21
    // has to reach 36 and 0x11 at least 41. Grey has no chroma to lose and is held to 45.
    const struct {
        int format, bitsPerPixel, samplingByte;
        double minimumDb;
    } kCases[] = {
        {10, 24, 0x11, 41},  {23, 24, 0x21, 36},  {21, 24, 0x22, 34},  {10, 32, 0x11, 41},  {23, 32, 0x21, 36},
        {21, 32, 0x22, 34},  {171, 24, 0x11, 41}, {173, 24, 0x21, 36}, {172, 32, 0x22, 34}, {98, 24, 0x21, 36},
        {182, 24, 0x11, 45}, {391, 24, 0x11, 41}, {393, 24, 0x21, 36}, {392, 24, 0x22, 34}, {391, 32, 0x11, 41},
        {393, 32, 0x21, 36}, {392, 32, 0x22, 34}, {23, 8, 0x11, 45},
    };
    const Image colour = Photograph(203, 151, 3);
    const Image grey = Photograph(203, 151, 1);
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.format << " at " << row.bitsPerPixel);
        const Image& image = row.bitsPerPixel == 8 ? grey : colour;
        const Bytes stream = JpegBitmap(image, row.bitsPerPixel).Encode(row.format, 6);
        // A frame header has six bytes before its components, then an id and a sampling byte for
        // the first one, hence index 7. The high half is the horizontal factor: 0x21 is two across
        // and one down.
        EXPECT_EQ(FindSegment(stream, kSof0).body.at(7), row.samplingByte);
        EXPECT_GE(Psnr(image, DecodeWithDjpeg(stream)), row.minimumDb);
    }
}

// The inks of formats 391 to 393 are made from the colour, which a 32-bit bitmap holds in four-byte steps.
TEST(JpegEncode, InksFromA32BitBitmapAreThoseOfThe24BitOne)
{
    const Image colour = Photograph(61, 37, 3);
    for (const int format : {kFormatYcck444, kFormatYcck411, kFormatYcck422}) {
        const Bytes stream = JpegBitmap(colour, 24).Encode(format, 6);
        // Equal bytes prove more than a decibel floor would: a wrong step through the four-byte
        // pixels would change the inks and with them the stream.
        EXPECT_EQ(JpegBitmap(colour, 32).Encode(format, 6), stream) << format;
        JpegBitmap fromFour(61, -37, 24);
        // The way back goes through this library's own decoder into a top-down 24-bit bitmap.
        // ToImage has nothing useful to compare if the decoding failed, hence the ASSERT.
        ASSERT_EQ(fromFour.Decode(JpegBitmap(colour, 32).Encode(format, 6)), kSuccess);
        EXPECT_GE(Psnr(colour, fromFour.ToImage()), 34) << format;
    }
}

// The caller's channels and the frame's factors pick a pixel format and a sampling set; the encoder refuses what
// matches none, the decoder takes a general set and the pixel size that suits the frame.
TEST(JpegEncode, TheGeometryMatchesPixelsAndFactorsToTheBuiltInRows)
{
    const ChannelBits bgr{8, 8, 8};
    // Differs from bgr only in its seventh entry, and that is enough to make the expected pixel
    // format kPixelBgrx instead of kPixelBgr.
    const ChannelBits bgrx{8, 8, 8, 0, 0, 0, 8};
    const struct {
        const char* what;
        Direction direction;
        int componentCount;
        ChannelBits bits;
        PerComponent<int> h, v;
        std::uint32_t flags;
        int precision;
        int result;
        // Encoding rows expect a pixel format and leave outputFormat at 0; decoding rows do the
        // reverse. In rows that expect an error these three columns are placeholders and are not
        // compared.
        int pixelFormat, samplingSet, outputFormat;
    } kCases[] = {
        {"BGR 4:2:0", Direction::Encode, 3, bgr, {2, 1, 1}, {2, 1, 1}, 0, 8, kOk, kPixelBgr, kSetYcc420, 0},
        {"BGRX 4:2:2", Direction::Encode, 3, bgrx, {2, 1, 1}, {1, 1, 1}, 0, 8, kOk, kPixelBgrx, kSetYcc422, 0},
        {"12-bit grey", Direction::Encode, 1, {12}, {1}, {1}, 0, 8, kOk, kPixelGrey12, kSetGrey12, 0},
        {"BGR kept as RGB",
         Direction::Encode,
         3,
         bgr,
         {1, 1, 1},
         {1, 1, 1},
         kStoredAsRgb,
         8,
         kOk,
         kPixelBgr,
         kSetGeneral3,
         0},
        {"channels of no pixel format",
         Direction::Encode,
         3,
         {5, 6, 5},
         {1, 1, 1},
         {1, 1, 1},
         0,
         8,
         kUnknownPixelFormat,
         0,
         0,
         0},
        {"factors of no sampling set",
         Direction::Encode,
         3,
         bgr,
         {1, 2, 1},
         {2, 1, 1},
         0,
         8,
         kBadSamplingFactors,
         0,
         0,
         0},
        {"a frame of 1x2 luma", Direction::Decode, 3, bgr, {1, 1, 1}, {2, 1, 1}, 0, 8, kOk, 0, kSetGeneral3, 3},
        {"12-bit grey frame", Direction::Decode, 1, {8}, {1}, {1}, 0, 12, kOk, 0, kSetGrey, kPacked12},
        {"12-bit grey into words", Direction::Decode, 1, {8}, {1}, {1}, kWordSamples, 12, kOk, 0, kSetGrey, 2},
    };
    for (const auto& row : kCases) {
        JpegState state;
        // The reset loads a built-in set and the lines after it overwrite its factors. The 4:2:0
        // row starts from kSetYcc422 and still has to end in kSetYcc420, which shows that the
        // answer comes from the factors and not from the set loaded first.
        JpegStateReset(state, row.componentCount == 1 ? kSetGrey : kSetYcc422);
        state.componentCount = row.componentCount;
        state.channelBits = row.bits;
        state.hSamp = row.h;
        state.vSamp = row.v;
        // The flags are added to those that the reset leaves, whereas the other fields are
        // replaced outright.
        state.flags |= row.flags;
        state.precision = row.precision;
        JpegGeometry geometry;
        ASSERT_EQ(JpegComputeGeometry(state, row.direction, geometry), row.result) << row.what;
        if (row.result != kOk)
            continue;
        EXPECT_EQ(std::tie(geometry.pixelFormat, geometry.samplingSet, geometry.outputFormat),
                  std::tie(row.pixelFormat, row.samplingSet, row.outputFormat))
            << row.what;
    }
}

TEST(JpegEncode, SaturatedColoursSurviveTheFinestAndCoarsestQuality)
{
    Image image(64, 16, 3);
    // Makes eight vertical bars, each 8 pixels wide, from the three bits of the bar number. Pixel
    // 40 of a row is in bar 5, binary 101, so channels 0 and 2 are 255 and channel 1 is 0. Format
    // 10 does not subsample, so each bar edge falls on a block edge and every block is flat.
    for (std::size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = (i / 3 % 64 / 8 >> i % 3 & 1) * 255;
    EXPECT_GE(Psnr(image, DecodeWithDjpeg(JpegBitmap(image).Encode(10, 2))), 45);
    EXPECT_GE(Psnr(image, DecodeWithDjpeg(JpegBitmap(image).Encode(10, 255))), 33);
}

TEST(JpegEncode, TwelveBitGreyIsExtendedJpeg)
{
    // Neither size is a multiple of 8, so both pictures end in partial blocks on the right and at
    // the bottom. The noise adds the strong high frequencies that a photograph may lack.
    for (const Image& image : {Photograph(101, 67, 1, 12), Noise(33, 9, 1, 12)}) {
        const Bytes stream = JpegBitmap(image).Encode(23, 2);
        // Baseline JPEG stops at 8 bits per sample, so the frame must be announced by SOF1, and
        // the first byte of its body gives the precision.
        EXPECT_EQ(FindSegment(stream, kSof1).body.at(0), 12);
        EXPECT_GE(Psnr(image, DecodeWithDcmtk(stream, image)), 55);
    }
}

// Each processor level rounds in its own way: every one gives the picture to another decoder, and close to the
// default level's.
TEST(JpegEncode, EveryProcessorLevelCodesThePicture)
{
    const struct {
        int format, bitsPerPixel;
        double minimumDb;
    } kCases[] = {{10, 24, 41}, {23, 24, 36}, {21, 24, 34}, {10, 32, 41}, {172, 24, 34}, {23, 8, 45}};
    const Image colour = Photograph(203, 151, 3);
    const Image grey = Photograph(203, 151, 1);
    for (const auto& row : kCases) {
        const Image& image = row.bitsPerPixel == 8 ? grey : colour;
        const JpegBitmap bitmap(image, row.bitsPerPixel);
        // Coded without a tuning, so this is the default level's picture and the reference for the
        // levels below.
        const Image fastest = DecodeWithDjpeg(bitmap.Encode(row.format, 6));
        for (const int level : {kLevelScalar, kLevelMmx, kLevelSse}) {
            SCOPED_TRACE(testing::Message() << row.format << " at " << row.bitsPerPixel << ", level " << level);
            const Image decoded = DecodeWithDjpeg(bitmap.Encode(row.format, 6, 0, {.simdLevel = level}));
            EXPECT_GE(Psnr(image, decoded), row.minimumDb);
            // Compares two decoded pictures, not a picture with its source. A level could meet the
            // floor above and still drift from the default one; 44 dB leaves room for rounding but
            // not for a different result.
            EXPECT_GE(Psnr(fastest, decoded), 44);
        }
    }
    // The levels round differently, and at twelve bits and the finest quality the difference shows most.
    const Image deep = Photograph(101, 67, 1, 12);
    // The default level has to reach 55 dB with this same picture and quality in the twelve-bit
    // test; here the floor is 52.
    for (const int level : {kLevelScalar, kLevelMmx, kLevelSse}) {
        const Bytes stream = JpegBitmap(deep).Encode(23, 2, 0, {.simdLevel = level});
        EXPECT_GE(Psnr(deep, DecodeWithDcmtk(stream, deep)), 52) << level;
    }
}

// A progression sends the quantised coefficients in parts; once all have arrived, the picture is the sequential
// one, to the sample.
TEST(JpegEncode, ProgressiveScriptsEndInTheSequentialPicture)
{
    const struct {
        int format, bitsPerPixel, components;
    } kCases[] = {{10, 24, 3}, {21, 24, 3}, {23, 8, 1}, {kFormatYcck444, 24, 4}};
    const Image colour = Photograph(203, 151, 3);
    const Image grey = Photograph(203, 151, 1);
    for (const auto& row : kCases) {
        const JpegBitmap bitmap(row.bitsPerPixel == 8 ? grey : colour, row.bitsPerPixel);
        // That decoder gives no picture of four components; the other one turns the inks back into colours.
        const auto decoded = [&](const Bytes& stream) {
            return row.components == 4 ? DecodeWithFfmpeg(stream, colour) : DecodeWithDjpeg(stream);
        };
        const Image sequential = decoded(bitmap.Encode(row.format, 6));
        // -1 leaves the number of scans to the encoder, and 11 is one more than it will write, so
        // it must come out as 10.
        for (const int scans : {-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
            SCOPED_TRACE(testing::Message() << row.format << " in " << scans << " scans");
            const Bytes stream = bitmap.Encode(row.format, 6, 0, {.progressiveScans = scans});
            // The encoder's own choice is 10 scans for three components and 5 for one or four.
            const int expected = scans < 0 ? (row.components == 3 ? 10 : 5) : std::min(scans, 10);
            EXPECT_EQ(std::ranges::count(Markers(stream), kSos), expected);
            // The frame is progressive only when there are more scans than components. With three
            // components, 2 or 3 scans give no SOF2, and 4 is the first count that does.
            EXPECT_EQ(std::ranges::count(Markers(stream), kSof2), expected > row.components ? 1 : 0);
            // Compares the samples themselves, since a coefficient bit lost in one scan could pass
            // any decibel floor.
            EXPECT_EQ(decoded(stream).samples, sequential.samples);
        }
    }
}

// NITF mode (MIL-STD-188-198A): its one application segment, component ids from 0 and a restart interval of an MCU
// row.
TEST(JpegEncode, NitfModeWritesItsOwnSegmentAndDecodes)
{
    const JpegEncodeTuning nitf{.adjust = [](JpegState& state) { state.flags |= kNitf; }};
    // Builds the expected body of the segment. The colour flag is derived from the format letter,
    // 'P' for the three-component picture and 'B' for the grey one, and the process is 1 for the
    // 8-bit frame and 4 for the 12-bit one.
    const auto nitfBody = [](char format, int process, int colour, int bits) {
        Bytes body = TextBytes("NITF");
        const int colourImage = format == 'P' ? 1 : 0;
        body.insert(body.end(), {0, 2, 0, std::uint8_t(format), 0, 1, 0, 1, std::uint8_t(colourImage), 8, 0,
                                 std::uint8_t(process), 0, std::uint8_t(colour), std::uint8_t(bits), 1, 1, 0, 0});
        return body;
    };

    const Image colour = Photograph(203, 151, 3);
    const Bytes stream = JpegBitmap(colour).Encode(10, 6, 0, nitf);
    EXPECT_THAT(Markers(stream), testing::Not(testing::Contains(kApp0)));
    EXPECT_EQ(FindSegment(stream, kApp6).body, nitfBody('P', 1, 2, 8));
    const Bytes frame = FindSegment(stream, kSof0).body;
    // Each component takes three bytes after the six-byte head, so the ids are at 6, 9 and 12.
    EXPECT_THAT((std::array{frame.at(6), frame.at(9), frame.at(12)}), ElementsAre(0, 1, 2));
    // Format 10 has MCUs of 8 by 8 pixels: 203 / 8 is 25.4, so a row holds 26 of them, the last
    // one partly filled.
    EXPECT_EQ(FindSegment(stream, kDri).body, (Bytes{0, 26}));
    EXPECT_GE(Psnr(colour, DecodeWithDjpeg(stream)), 41);

    const Image deep = Photograph(101, 67, 1, 12);
    const Bytes deepStream = JpegBitmap(deep).Encode(23, 2, 0, nitf);
    EXPECT_EQ(FindSegment(deepStream, kApp6).body, nitfBody('B', 4, 0, 12));
    EXPECT_GE(Psnr(deep, DecodeWithDcmtk(deepStream, deep)), 52);
}

// The JFXX extension (JFIF 1.02) carries a thumbnail from the segment source: coded, or as pixels that say their
// depth.
TEST(JpegEncode, AThumbnailFollowsTheJfifSegment)
{
    const Bytes coded = JpegBitmap(Noise(8, 8, 1)).Encode(23, 9);
    // Width, height and depth come first. The resize then adds 256 palette entries of three bytes,
    // 768 in all, and one index byte for the single pixel.
    Bytes palette = {1, 1, 8};
    palette.resize(3 + 768 + 1, 0x40);
    // The depth byte of the given bytes is not copied but selects the extension code: 24 gives
    // 0x13 and 8 gives 0x11, followed by width, height and the data. A coded thumbnail gets 0x10
    // and is copied whole.
    const struct {
        Thumbnail kind;
        Bytes given;
        Bytes extension; // after "JFXX" and its zero
    } kCases[] = {
        {Thumbnail::Jpeg, coded,
         [&] {
             Bytes bytes{0x10};
             bytes.insert(bytes.end(), coded.begin(), coded.end());
             return bytes;
         }()},
        {Thumbnail::Pixels, {2, 1, 24, 10, 20, 30, 40, 50, 60}, {0x13, 2, 1, 10, 20, 30, 40, 50, 60}},
        {Thumbnail::Pixels, palette,
         [&] {
             Bytes bytes{0x11, 1, 1};
             bytes.insert(bytes.end(), palette.begin() + 3, palette.end());
             return bytes;
         }()},
    };
    const Image image = Photograph(64, 48, 3);
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.extension.front());
        // The lambdas hold row by reference, which works because the tuning is used and destroyed
        // within the same turn of the loop.
        const JpegEncodeTuning thumbnail{.adjust = [&row](JpegState& state) {
            state.encoder.thumbnailWanted = row.kind;
            state.encoder.segmentProvider = [&row](int marker, std::vector<std::uint8_t>& bytes) {
                // The provider may be asked about other markers as well; for those it leaves bytes
                // as it found them and still returns 0.
                if (marker == kApp0)
                    bytes = row.given;
                return 0;
            };
        }};
        const Bytes stream = JpegBitmap(image).Encode(10, 6, 0, thumbnail);
        Bytes expected = TextBytes("JFXX");
        expected.push_back(0);
        expected.insert(expected.end(), row.extension.begin(), row.extension.end());
        // Index 1 asks for the second APP0, because the first is the JFIF segment.
        EXPECT_EQ(FindSegment(stream, kApp0, 1).body, expected);
        EXPECT_GE(Psnr(image, DecodeWithDjpeg(stream)), 38);
    }
}

// Codes the image in bands that fit the memory budget, through the frame driver itself.
int EncodeInBands(const Image& image, int samplingSet, std::int64_t budget, Bytes& stream)
{
    const std::unique_ptr<JpegState> state = EncodingState(samplingSet, kDialectJpeg, image.width, image.height, 6);
    // The budget must be in the state before EncodeRows starts, as the bands are cut during that
    // call.
    state->bands.bandMemory = budget;
    return EncodeRows(*state, JpegBitmap(image).Rows(), 1 << 20, stream);
}

// Bands bound the memory that a call needs; however the image is cut into them, the stream is the same.
TEST(JpegEncode, EveryBandBudgetCodesTheSameStream)
{
    const Image image = Photograph(203, 151, 3);
    for (const int samplingSet : {kSetYcc444, kSetYcc422, kSetYcc420}) {
        Bytes whole;
        ASSERT_EQ(EncodeInBands(image, samplingSet, kUnlimited, whole), kOk);
        const int mcuWidth = samplingSet == kSetYcc444 ? 8 : 16;
        const int mcuHeight = samplingSet == kSetYcc420 ? 16 : 8;
        // Budgets are counted in bytes of three-channel pixels. For 4:2:0 a row of MCUs is 3 * 203
        // * 16 = 9744 bytes and a single MCU is 3 * 16 * 16 = 768.
        const std::int64_t mcuRow = 3 * 203 * mcuHeight;
        const std::int64_t mcu = 3 * mcuWidth * mcuHeight;
        // The budgets go from several MCU rows down to one MCU. mcuRow - 1 just fails to hold a
        // full row and forces narrower bands, and 5 * mcu + 7 leaves a remainder too small for
        // another MCU. Zero is accepted although mcu - 1 is refused, so it does not count as the
        // smallest budget.
        for (const std::int64_t budget : {std::int64_t{0}, 3 * mcuRow, mcuRow, mcuRow - 1, 5 * mcu + 7, mcu}) {
            SCOPED_TRACE(testing::Message() << "set " << samplingSet << ", budget " << budget);
            Bytes banded;
            ASSERT_EQ(EncodeInBands(image, samplingSet, budget, banded), kOk);
            EXPECT_EQ(banded, whole);
        }
        Bytes refused;
        EXPECT_EQ(EncodeInBands(image, samplingSet, mcu - 1, refused), kBandTooSmall);
    }
    // Equal streams could all be equally wrong, so the one cut into single MCUs is also decoded
    // and measured.
    Bytes stream;
    ASSERT_EQ(EncodeInBands(image, kSetYcc420, 3 * 16 * 16, stream), kOk);
    EXPECT_GE(Psnr(image, DecodeWithDjpeg(stream)), 34);
}

TEST(JpegEncode, LosslessIsExactInOtherDecoders)
{
    // Neighbouring samples differ by 32768, half of the 16-bit range, and by 65535, which modulo
    // 65536 is a step of -1. Both are at the limits of what a lossless difference can express.
    Image extremes(5, 2, 1, 16);
    extremes.samples = {0, 32768, 0, 65535, 32767, 32768, 0, 65535, 0, 1};
    for (const Image& image :
         {Noise(37, 23, 1), Noise(37, 23, 1, 12), Noise(37, 23, 1, 16), Noise(37, 23, 3), Noise(1, 1, 3), extremes}) {
        // The braced list needs one element type, and the unary plus gives the option as a plain
        // integer beside 0u.
        for (const std::uint32_t options : {0u, +kEncodeOptimised}) {
            SCOPED_TRACE(testing::Message()
                         << image.width << 'x' << image.channels << 'x' << image.bits << ' ' << options);
            EXPECT_EQ(Psnr(image, DecodeWithDcmtk(JpegBitmap(image).Encode(10, 0, options), image)), kExact);
        }
    }
    const Image colour = Noise(37, 23, 3);
    // Format 23 subsamples the chroma when it is lossy, but at quality 0 the full colour has to
    // survive, here from four-byte pixels.
    EXPECT_EQ(Psnr(colour, DecodeWithFfmpeg(JpegBitmap(colour, 32).Encode(23, 0), colour)), kExact);
}

TEST(JpegEncode, TheHeightsSignMeansTheOppositeForVideoFormats)
{
    const Image image = Noise(8, 5, 1);
    const Bytes upright = JpegBitmap(image).Encode(10, 0);
    // Lines takes rows 4, 3, 2, 1 and 0, so the picture is stored upside down, and the positive
    // height says so. The stream must therefore equal the upright one. With the grey FourCC the
    // same height means top-down, and -5 is needed to turn the rows again.
    JpegBitmap flipped(Lines(image, 4, -1));
    flipped.header.biHeight = 5;
    EXPECT_EQ(flipped.Encode(10, 0), upright);
    flipped.header.biCompression = kFourCcGrey;
    EXPECT_NE(flipped.Encode(10, 0), upright);
    flipped.header.biHeight = -5;
    EXPECT_EQ(flipped.Encode(10, 0), upright);
}

TEST(JpegEncode, PackedYuvKeepsItsColourUpToTheRightEdge)
{
    constexpr int kU = 100;
    constexpr int kV = 170;
    const auto luma = [](int x, int y) { return 80 + x + 2 * y; };
    // Neither width fills a 16-pixel MCU, and 21 also ends in the middle of a chroma pair.
    for (const int width : {18, 21}) {
        Image expected(width, 19, 3);
        for (int i = 0; i < width * 19; ++i) {
            // The half turns the truncating casts below into rounding. At the top left luma is 80,
            // so y is 80.5 and the pixel becomes 139, 60, 30. No value over the whole ramp leaves
            // 0 to 255, so no clamping is needed.
            const double y = luma(i % width, i / width) + 0.5;
            expected.samples[3 * i] = static_cast<std::uint16_t>(y + 1.402 * (kV - 128));
            expected.samples[3 * i + 1] = static_cast<std::uint16_t>(y - 0.344 * (kU - 128) - 0.714 * (kV - 128));
            expected.samples[3 * i + 2] = static_cast<std::uint16_t>(y + 1.772 * (kU - 128));
        }
        for (const int format : {10, 23, 21}) {
            const Bytes stream = PackedYuv(width, 19, kFourCcYuy2, luma, kU, kV).Encode(format, 25);
            EXPECT_GE(Psnr(expected, DecodeWithDjpeg(stream)), 46) << width << ' ' << format;
            EXPECT_EQ(PackedYuv(width, 19, kFourCcUyvy, luma, kU, kV).Encode(format, 25), stream);
        }
    }
}

TEST(JpegEncode, EveryShortCapacityFailsWithoutWritingPastIt)
{
    const struct {
        int format, quality;
        std::uint32_t options;
    } kCases[] = {
        {23, 2, 0},
        {10, 0, 0},
        {21, 9, kEncodeTwoFields | kEncodeVideoStream},
        {10, 9, kEncodeOptimised},
        {5, 9, kEncodeVideoStream},
    };
    const JpegBitmap bitmap(Noise(11, 9, 3));
    for (const auto& row : kCases) {
        const Bytes whole = bitmap.Encode(row.format, row.quality, row.options);
        for (std::uint32_t capacity = 0; capacity <= whole.size(); ++capacity) {
            // The 16 extra bytes keep a stretch of 0x55 beyond the capacity even in the last
            // round, when the stream fits exactly.
            Bytes output(whole.size() + 16, 0x55);
            // The call reads its capacity from size and writes the stream's length back to it, so
            // size has to be set anew in every round.
            std::uint32_t size = capacity;
            ASSERT_EQ(JpegEncodeMemory(bitmap.pixels.data(), &bitmap.header, output.data(), &size, row.quality,
                                       row.options, row.format),
                      capacity < whole.size() ? kOutputFull : kSuccess)
                << row.format << " into " << capacity;
            ASSERT_EQ(Bytes(output.begin() + capacity, output.end()), Bytes(output.size() - capacity, 0x55));
        }
    }
}

TEST(JpegEncode, RefusesWhatItCannotCode)
{
    // A JPEG frame stores its sides in 16 bits, so 65536 is one too many in either direction.
    // INT32_MIN has no positive counterpart in an int and cannot simply be negated. Other rows
    // fail only in combination: format 98 codes 24-bit pixels but not 32-bit ones, and format 10
    // accepts quality 0 while 11 and 391 do not.
    const struct {
        int width, height, bits;
        std::uint32_t fourCc;
        int format, quality, result;
    } kCases[] = {
        {65536, 1, 8, 0, 10, 9, -44},
        {1, -65536, 8, 0, 10, 9, -44},
        {0, 1, 8, 0, 10, 9, -44},
        {1, INT32_MIN, 8, 0, 10, 9, -44},
        {2, 2, 16, kFourCcGrey, 10, 9, -21},
        {2, 2, 4, 0, 10, 9, -27},
        {2, 2, 32, 0, 98, 9, -27},
        {2, 2, 16, kFourCcYuy2, 23, 0, -21},
        {2, 2, 16, kFourCcUyvy, 182, 9, -27},
        {2, 2, 8, kFourCcYuy2, 23, 9, -27},
        {2, 2, 24, 0, 11, 0, -21},
        {2, 2, 24, 0, 391, 0, -21},
        {2, 2, 24, 0, 394, 9, -38},
        {2, 2, 12, 0, 5, 9, -38},
        {2, 2, 24, 0, 7, 9, -38},
    };
    // The output begins at byte 24 and is 1000 bytes long, which ends exactly at 1024. Some
    // headers claim 65536 pixels, far more than the buffer holds, so they have to be refused
    // before any pixel is read.
    Bytes memory(1024);
    for (const auto& row : kCases) {
        const BitmapHeader header{.biWidth = row.width,
                                  .biHeight = row.height,
                                  .biBitCount = static_cast<std::uint16_t>(row.bits),
                                  .biCompression = row.fourCc};
        std::uint32_t size = 1000;
        EXPECT_EQ(JpegEncodeMemory(memory.data(), &header, &memory[24], &size, row.quality, 0, row.format), row.result)
            << "case " << &row - kCases;
    }
    EXPECT_EQ(JpegEncodeMemory(memory.data(), nullptr, memory.data(), nullptr, 9, 0, 10), kBadArgument);
}

TEST(JpegEncode, WritesTheSegmentsThatFormatAndOptionsAskFor)
{
    JpegBitmap bitmap(Noise(9, 9, 3));
    // Pixels per metre become dots per inch: 11811 * 0.0254 rounds to 300, or 0x012C, and 2835 *
    // 0.0254 rounds to 72, or 0x48. These are the densities in the JFIF body below.
    bitmap.header.biXPelsPerMeter = 11811;
    bitmap.header.biYPelsPerMeter = 2835;
    const Bytes plain = bitmap.Encode(23, 50);
    EXPECT_THAT(Markers(plain), ElementsAre(kSoi, kApp0, kCom, kDqt, kDht, kSof0, kSos, kEoi));
    // The sv suffix keeps the zeros inside the literal; as a plain C string it would end after
    // "JFIF".
    EXPECT_EQ(FindSegment(plain, kApp0).body, TextBytes("JFIF\0\1\2\1\x01\x2C\0\x48\0\0"sv));
    EXPECT_EQ(FindSegment(plain, kCom).body, TextBytes("VORNSUITE v21.0\0"sv));
    const Bytes quant = FindSegment(plain, kDqt).body;
    // Two tables, each of one id byte and 64 steps, make 130 bytes, so the second table starts at
    // index 65.
    ASSERT_EQ(quant.size(), 130u);
    EXPECT_THAT(Bytes(&quant[0], &quant[7]), ElementsAre(0, 10, 10, 10, 16, 11, 16));
    EXPECT_THAT(Bytes(&quant[65], &quant[72]), ElementsAre(1, 11, 16, 16, 20, 15, 20));
    // The standard segment begins with its marker and length, two bytes each, which the body from
    // FindSegment does not include.
    EXPECT_EQ(FindSegment(plain, kDht).body,
              Bytes(JpegStandardHuffmanSegment().begin() + 4, JpegStandardHuffmanSegment().end()));

    EXPECT_THAT(Markers(bitmap.Encode(98, 50)), ElementsAre(kSoi, kApp0, kDqt, kDht, kSof0, kSos, kEoi));
    // Leaving out the application segments drops the comment too, not just APP0.
    EXPECT_THAT(Markers(bitmap.Encode(23, 50, kEncodeNoAppSegments | kEncodeNoHuffmanTables)),
                ElementsAre(kSoi, kDqt, kSof0, kSos, kEoi));
    const Bytes lossless = bitmap.Encode(10, 0);
    EXPECT_THAT(Markers(lossless), ElementsAre(kSoi, kCom, kDht, kSof3, kSos, kEoi));
    // The three component ids are the letters R, G and B, each with table 0. In a lossless scan
    // the byte after them selects the predictor, and 1 is the sample to the left.
    EXPECT_EQ(FindSegment(lossless, kSos).body, TextBytes("\3R\0G\0B\0\1\0\0"sv));
}

TEST(JpegEncode, TwoFieldsAreTwoTrueImagesWithTheirSizes)
{
    const Image frame = Noise(24, 21, 3);
    const Bytes stream = JpegBitmap(frame).Encode(23, 30, kEncodeTwoFields | kEncodeVideoStream);
    std::size_t start = 0;
    for (const int field : {0, 1}) {
        const Bytes avi1 = FindSegment(stream, kApp0, field).body;
        // Only the low two bytes of each size are read, which is enough for fields this small.
        const std::size_t padded = avi1.at(8) << 8 | avi1.at(9);
        const std::size_t unpadded = avi1.at(12) << 8 | avi1.at(13);
        EXPECT_EQ(avi1.at(4), field + 1);
        // Each field is padded to a multiple of 8: 1001 bytes would take 1008. The next field
        // starts after the padding, while the EOI marker ends at the unpadded size.
        EXPECT_EQ(padded, (unpadded + 7) / 8 * 8);
        EXPECT_EQ(FindSegment(stream, kEoi, field).position + 2, start + unpadded);

        const Bytes alone = JpegBitmap(Lines(frame, field, 2)).Encode(23, 30);
        // The first pass hands over the whole stream, and the decoder stops at the first EOI; the
        // second starts at the second field. Pictures are compared instead of bytes because the
        // field's headers differ from those of a single image.
        EXPECT_EQ(Psnr(DecodeWithDjpeg(alone), DecodeWithDjpeg({stream.begin() + start, stream.end()})), kExact);
        start += padded;
    }
    EXPECT_EQ(start, stream.size());
}

TEST(JpegEncode, OverrideRowsReplaceTheTopOfThePicture)
{
    Image image = Noise(8, 6, 1);
    const JpegBitmap source(image);
    const JpegBitmap replacement(Noise(8, 6, 1, 8, 2));
    // The counts must rise, because image keeps the rows copied in earlier turns. -1 copies
    // nothing, 2 copies 16 samples and 1000 is clamped to all 6 rows. A width of 8 leaves no
    // padding between rows, so one copy covers them.
    for (const int rows : {-1, 2, 1000}) {
        std::copy_n(replacement.pixels.begin(), 8 * std::clamp(rows, 0, 6), image.samples.begin());
        Bytes stream(1000);
        std::uint32_t size = 1000;
        ASSERT_EQ(JpegEncodeMemory(source.pixels.data(), &source.header, stream.data(), &size, 0, 0, 10,
                                   replacement.pixels.data(), rows),
                  kSuccess);
        stream.resize(size);
        EXPECT_EQ(stream, JpegBitmap(image).Encode(10, 0)) << rows;
    }
}

TEST(JpegEncode, OptimalTablesMakeASmallerStreamOfTheSamePicture)
{
    for (const int channels : {1, 3}) {
        const JpegBitmap bitmap(Photograph(203, 151, channels));
        const Bytes standard = bitmap.Encode(23, 15);
        const Bytes optimised = bitmap.Encode(23, 15, kEncodeOptimised);
        EXPECT_LT(optimised.size(), standard.size());
        // Huffman tables change only how the coefficients are written, never their values, so the
        // pictures must be identical.
        EXPECT_EQ(Psnr(DecodeWithDjpeg(standard), DecodeWithDjpeg(optimised)), kExact);
        EXPECT_LT(bitmap.Encode(10, 0, kEncodeOptimised).size(), bitmap.Encode(10, 0).size());
    }
}

// The predictor starts afresh at every restart, and each interval is of whole rows (T.81, H.1.1 and H.1.2.1).
TEST(JpegEncode, LosslessRestartsComeAtWholeRowsAndNotAfterTheLast)
{
    for (const int bits : {8, 16}) {
        const Image image = Noise(37, 9, 1, bits);
        // The interval asked for is rounded up to whole rows of 37 samples: 1 becomes one row, 40
        // becomes two. 333 is all nine rows and so needs no restart.
        for (const auto& [interval, rows] : {std::pair{1, 1}, {37, 1}, {40, 2}, {74, 2}, {333, 9}}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, interval " << interval);
            const Bytes stream = EncodeLosslessWithRestarts(JpegBitmap(image), interval);
            const Bytes dri = FindSegment(stream, kDri).body;
            // The interval is stored with its high byte first: nine rows are 333 samples, 0x014D,
            // so the bytes are 0x01 and 0x4D.
            EXPECT_EQ(dri, (Bytes{std::uint8_t(37 * rows >> 8), std::uint8_t(37 * rows)}));
            const auto restarts = std::ranges::count_if(
                Markers(stream), [](int marker) { return marker >= kRst0 && marker < kRst0 + 8; });
            // Restarts stand between intervals, one fewer than there are intervals. Two rows each
            // split nine rows into five intervals, the last one short, and give four restarts.
            EXPECT_EQ(restarts, (9 + rows - 1) / rows - 1);
            EXPECT_EQ(Psnr(image, DecodeWithDcmtk(stream, image)), kExact);
            EXPECT_EQ(Psnr(image, DecodeWithFfmpeg(stream, image)), kExact);
        }
    }
}

} // namespace
} // namespace vorn::jpeg
