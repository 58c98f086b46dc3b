/*
 * Decodes JPEG streams held in memory and checks the pixels and result codes that come back. The
 * streams come from the codec's own encoder or another one, or are put together and damaged byte
 * by byte. The usual path is through Decoded, which shapes a bitmap after a reference image,
 * expects success and returns an image to be compared exactly or by PSNR; tests that need another
 * result code, a prefilled frame or a raw format record drive JpegBitmap themselves. Edits to a
 * stream count from a segment's position, the 0xFF of its marker, so its body begins four bytes
 * later. The tests share no state and can run in any order.
 */
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/platform/processor.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

namespace vorn::jpeg {
namespace {

using namespace test;

// Decodes into a top-down bitmap of the picture's own shape.
Image Decoded(const Bytes& stream, const Image& shape, std::uint32_t options = 0, int bitsPerPixel = 0)
{
    // A negative height asks for top-down rows. With no depth given, 8-bit colour gets 3 * 8 = 24
    // bits per pixel and 12-bit grey gets 16; passing 12 for such a grey image asks for packed
    // samples instead.
    JpegBitmap bitmap(shape.width, -shape.height,
                      bitsPerPixel != 0 ? bitsPerPixel : shape.channels * (shape.bits > 8 ? 16 : 8));
    // EXPECT is needed here, since gtest's ASSERT macros return without a value and this function
    // returns an image. A failed decode is therefore reported, and the caller still compares
    // whatever the bitmap holds.
    EXPECT_EQ(bitmap.Decode(stream, options), kSuccess);
    // The shape's sample depth is passed on because the pixels alone do not tell it: 12-bit and
    // 16-bit grey both lie in 16-bit words.
    return bitmap.ToImage(shape.bits);
}

TEST(JpegDecode, StreamsOfAnotherEncoderMatchItsDecoder)
{
    // Neither side is a multiple of 8 (203 = 25 * 8 + 3, 151 = 18 * 8 + 7), so blocks at the right
    // and bottom edges are cut. The 5x3 image below is smaller than a single block.
    const Image colour = Photograph(203, 151, 3);
    const Image grey = Photograph(203, 151, 1);
    const Image tiny = Photograph(5, 3, 3);
    const char* const kSamplings[] = {"1x1", "2x1", "2x2", "1x2", "4x1", "3x2"};
    const char* const kForms[] = {"-baseline", "-restart 3", "-progressive", "-progressive -restart 1B"};
    for (const char* form : kForms) {
        for (const Image* image : {&colour, &grey, &tiny}) {
            for (const char* sampling : kSamplings) {
                // In cjpeg's options a plain restart number counts MCU rows and one with a B
                // counts MCUs, so "3" and "1B" give very different densities of restart markers.
                const std::string options = std::string(form) + " -quality 90 -sample " + sampling;
                SCOPED_TRACE(options + " " + std::to_string(image->channels) + "x" + std::to_string(image->width));
                const Bytes stream = EncodeWithCjpeg(*image, options + (image->channels == 1 ? " -grayscale" : ""));
                // The two decoders may round differently in the inverse DCT and the colour
                // conversion, so a high PSNR is asked for rather than equal bytes.
                EXPECT_GE(Psnr(DecodeWithDjpeg(stream), Decoded(stream, *image)), 44);
                // A grey image has no chroma to subsample, so one pass with the first sampling is
                // enough.
                if (image->channels == 1)
                    break;
            }
        }
    }
}

TEST(JpegDecode, BaselineRestartAndProgressiveFormsDecodeAlike)
{
    // With 2x1 sampling an MCU covers 16x8 pixels, so 97x61 needs 7 MCUs across and 8 down, the
    // last of each only partly inside the picture.
    const Image image = Photograph(97, 61, 3);
    const Bytes baseline = EncodeWithCjpeg(image, "-sample 2x1 -quality 80");
    const Image expected = Decoded(baseline, image);
    // Transcoding changes the entropy coding and the order of the data but not the quantised
    // coefficients, so the pixels must be equal and no PSNR margin is allowed.
    for (const char* options : {"-restart 1", "-restart 1B", "-progressive"})
        EXPECT_EQ(Decoded(Transcode(baseline, options), image), expected) << options;
    // The opposite direction: a progressive source is rewritten with restart markers and must
    // still give the pixels of the baseline stream.
    EXPECT_EQ(Decoded(Transcode(EncodeWithCjpeg(image, "-sample 2x1 -quality 80 -progressive"), "-restart 2"), image),
              expected);
}

TEST(JpegDecode, LosslessStreamsOfEveryPredictorAreExact)
{
    // Noise gives large prediction differences, and the odd sizes leave no row or column count
    // that is a multiple of 8. The depths are 8, 12 and 16 bits for grey and 8 for colour.
    for (const Image& image : {Noise(37, 23, 1), Noise(37, 23, 1, 12), Noise(37, 23, 1, 16), Noise(41, 19, 3)}) {
        for (int predictor = 1; predictor <= 7; ++predictor) {
            // A point transform of 2 drops the two low bits of each sample when coding. The source
            // is then no longer the right answer, which is why the reference is the other
            // decoder's output.
            for (const int pointTransform : {0, 2}) {
                SCOPED_TRACE(testing::Message() << image.channels << "x" << image.bits << " predictor " << predictor
                                                << " point transform " << pointTransform);
                const Bytes stream = EncodeWithDcmtk(image, "+el +sv " + std::to_string(predictor) + " +pt " +
                                                                std::to_string(pointTransform));
                // Lossless decoding has no inverse DCT to round differently, so nothing short of
                // equality is accepted.
                EXPECT_EQ(Psnr(DecodeWithDcmtk(stream, image), Decoded(stream, image)), kExact);
            }
        }
    }
}

TEST(JpegDecode, LosslessScansOfOneComponentEachFillTheirOwnSamples)
{
    const Image colour = Noise(23, 9, 3);
    const Bytes stream = LosslessScanPerComponent(colour);
    // The comparison covers all three channels, so a scan that wrote into another component's
    // samples, or cleared those of an earlier scan, would show.
    EXPECT_EQ(Decoded(stream, colour), colour);
}

TEST(JpegDecode, TwelveBitStreamsMatchAnotherDecoder)
{
    const Image image = Photograph(101, 67, 1, 12);
    for (const char* options : {"+ee", "+ep"}) {
        const Bytes stream = EncodeWithDcmtk(image, options);
        // The third character of the option tells the two runs apart: "+ee" must give an extended
        // sequential frame (SOF1) and "+ep" a progressive one (SOF2). Body byte 0 is the
        // precision, so this proves that the stream really holds 12-bit samples.
        EXPECT_EQ(FindSegment(stream, (options[2] == 'e' ? kSof1 : kSof2)).body.at(0), 12);
        const Image expected = DecodeWithDcmtk(stream, image);
        EXPECT_GE(Psnr(expected, Decoded(stream, image)), 55) << options;
        // The same stream goes into a 12 bits per pixel bitmap, where samples are packed across
        // byte boundaries instead of each taking a word.
        EXPECT_GE(Psnr(expected, Decoded(stream, image, 0, 12)), 55) << options << " packed";
    }
}

TEST(JpegDecode, FullRangeTwelveBitEdgesDoNotOverflow)
{
    Image edges(32, 16, 1, 12);
    for (int y = 0; y < edges.height; ++y) {
        // Squares of 4x4 pixels alternate between the lowest and highest 12-bit values, so each
        // 8x8 block holds four of them and has full-range steps both across and down. The inverse
        // DCT overshoots at such steps, and a result that wrapped instead of being clamped would
        // turn white into black.
        for (int x = 0; x < edges.width; ++x)
            edges.At(x, y) = (x / 4 + y / 4) % 2 ? 4095 : 0;
    }
    const Bytes stream = JpegBitmap(edges).Encode(23, 2);
    EXPECT_GE(Psnr(DecodeWithDcmtk(stream, edges), Decoded(stream, edges)), 50);
}

TEST(JpegDecode, YcckStreamsMatchAnotherDecoder)
{
    const Image image = Photograph(64, 48, 3);
    const Bytes stream = JpegBitmap(image).Encode(kFormatYcck444, 6);
    // Body byte 5 of a frame header is its component count. Four proves that the encoder wrote an
    // ink image, so the test cannot pass on an ordinary three-component stream.
    EXPECT_EQ(FindSegment(stream, kSof0).body.at(5), 4);
    EXPECT_GE(Psnr(DecodeWithFfmpeg(stream, image), Decoded(stream, image)), 40);
    // That decoder has no subsampled inks; these come back close to the picture.
    for (const int format : {kFormatYcck422, kFormatYcck411})
        EXPECT_GE(Psnr(image, Decoded(JpegBitmap(image).Encode(format, 6), image)), 34) << format;
}

TEST(JpegDecode, AHeightLeftToTheDnlSegmentIsFoundAfterTheScan)
{
    const Image image = Photograph(40, 27, 3);
    const Bytes stream = EncodeWithCjpeg(image, "-sample 2x2");
    const std::size_t frame = FindSegment(stream, kSof0).position;
    Bytes withDnl = stream;
    // From the marker's 0xFF, two bytes of marker, two of length and one of precision come before
    // the height, which puts it at offsets 5 and 6. Zero there means that the height follows in a
    // DNL segment.
    withDnl.at(frame + 5) = withDnl.at(frame + 6) = 0;
    const Bytes dnl = {0xFF, kDnl, 0, 4, 0, 27};
    // The stream ends with the two bytes of EOI, so this places the DNL directly after the
    // entropy-coded data.
    withDnl.insert(withDnl.end() - 2, dnl.begin(), dnl.end());
    EXPECT_EQ(Decoded(withDnl, image), Decoded(stream, image));

    // Cuts both the EOI and the DNL, six bytes in all, so nothing states the height any longer.
    // The decoder must then report that there is no data rather than take the height from the
    // bitmap.
    const Bytes withoutDnl(withDnl.begin(), withDnl.end() - 2 - dnl.size());
    JpegBitmap bitmap(40, -27, 24);
    EXPECT_EQ(bitmap.Decode(withoutDnl), kNoData);
}

// The height is the frame's once its scans are being decoded: a DNL between the scans of a progressive image changes
// nothing, whether it states fewer lines or more than the bitmap has.
TEST(JpegDecode, ADnlSegmentBetweenScansLeavesTheHeightAlone)
{
    const Image image = Photograph(40, 27, 3);
    const Bytes stream = EncodeWithCjpeg(image, "-progressive");
    // The index counts from 0, so 1 finds the second SOS. Inserting there puts the DNL after the
    // data of the first scan and before the header of the next.
    const std::size_t secondScan = FindSegment(stream, kSos, 1).position;
    // The two values make heights of 0x0001 = 1 and 0xFF01 = 65281 lines, against the 27 of the
    // frame.
    for (const std::uint8_t high : {0x00, 0xFF}) {
        const Bytes withDnl = Inserted(stream, secondScan, {0xFF, kDnl, 0, 4, high, 0x01});
        EXPECT_EQ(Decoded(withDnl, image), Decoded(stream, image)) << int(high);
    }
}

TEST(JpegDecode, TruncatedDataIsLostSyncUnlessAnEarlyEndIsAccepted)
{
    const Image image = Photograph(64, 64, 3);
    const Bytes whole = JpegBitmap(image).Encode(10, 20);
    JpegBitmap bitmap(64, -64, 24);
    // Removes just the EOI marker. The entropy-coded data is complete, so this counts as success
    // even without the option that accepts an early end.
    const Bytes withoutEoi(whole.begin(), whole.end() - 2);
    EXPECT_EQ(bitmap.Decode(withoutEoi), kSuccess);
    EXPECT_GE(Psnr(image, bitmap.ToImage()), 30);

    // Progressive and lossless images end early in their own passes.
    for (const Bytes& stream : {whole, EncodeWithCjpeg(image, "-progressive"), JpegBitmap(image).Encode(10, 0)}) {
        // Half of the bytes leaves the headers in place and stops inside the image data.
        const Bytes half(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
        EXPECT_EQ(bitmap.Decode(half), kLostSync) << Markers(stream).at(1);
        // The same bytes decode again into the same bitmap; the option alone changes the result
        // from lost sync to success.
        EXPECT_EQ(bitmap.Decode(half, kDecodeAcceptEarlyEnd), kSuccess) << Markers(stream).at(1);
    }
}

TEST(JpegDecode, DamageBetweenRestartMarkersLosesOnlyItsIntervals)
{
    const Image image = Photograph(64, 64, 1);
    // One restart interval is one MCU row here. For a grey picture of 64 pixels that is 8 blocks,
    // or 8 lines, so damage to one interval can be told from its neighbours by line number.
    Bytes stream = EncodeWithCjpeg(image, "-grayscale -restart 1 -quality 90");
    const Image clean = Decoded(stream, image);
    // Corrupts the data of the second MCU row, between its restart markers.
    const std::size_t second = FindSegment(stream, kRst0).position;
    // The two marker bytes and the first two data bytes stay as they are, and the next eight are
    // overwritten. Since 0xA5 is not 0xFF, no false marker arises, and the length of the stream
    // does not change.
    for (std::size_t at = second + 4; at < second + 12; ++at)
        stream[at] = 0xA5;
    JpegBitmap bitmap(64, -64, 8);
    // The damage is still reported, although decoding goes on to the end and fills the other
    // intervals.
    EXPECT_EQ(bitmap.Decode(stream), kLostSync);
    const Image damaged = bitmap.ToImage();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64 && y / 8 != 1; ++x)
            ASSERT_EQ(damaged.At(x, y), clean.At(x, y)) << x << "," << y;
    }
}

TEST(JpegDecode, WorkerThreadsGiveTheSameBytes)
{
    const Image colour = Photograph(203, 151, 3);
    Bytes damaged = EncodeWithCjpeg(colour, "-sample 2x2 -restart 1");
    damaged.at(FindSegment(damaged, kRst0 + 2).position + 6) ^= 0x5A;
    const Bytes streams[] = {EncodeWithCjpeg(colour, "-sample 2x1"), EncodeWithCjpeg(colour, "-sample 3x2"),
                             EncodeWithCjpeg(Photograph(61, 300, 1), "-grayscale"), damaged};
    for (const Bytes& stream : streams) {
        const Segment frame = FindSegment(stream, kSof0);
        // Sizes in a frame header are big-endian, height before width. Reading them here lets one
        // loop serve streams of different sizes and component counts.
        const int height = frame.body.at(1) << 8 | frame.body.at(2);
        const int width = frame.body.at(3) << 8 | frame.body.at(4);
        const int bitsPerPixel = 8 * frame.body.at(5);
        JpegBitmap single(width, -height, bitsPerPixel);
        JpegBitmap threaded(width, -height, bitsPerPixel);
        // Accepting an early end lets the damaged stream return success, so the bytes can be
        // compared for it as well.
        ASSERT_EQ(single.Decode(stream, kDecodeAcceptEarlyEnd), kSuccess);
        ASSERT_EQ(threaded.Decode(stream, kDecodeThreaded | kDecodeAcceptEarlyEnd), kSuccess);
        EXPECT_EQ(threaded.pixels, single.pixels) << width << "x" << height;
    }
}

TEST(JpegDecode, OneFieldFillsEverySecondLineAndAveragesTheRest)
{
    const Image field = Photograph(40, 240, 1);
    // The encoder gets the 240 lines as an ordinary picture. It is the bitmap of twice the height
    // below that makes the decoder treat it as one field of a frame.
    const Bytes stream = JpegBitmap(field).Encode(10, 2);
    JpegBitmap frame(40, -480, 8);
    ASSERT_EQ(frame.Decode(stream), kSuccess);
    const Image picture = frame.ToImage();
    EXPECT_GE(Psnr(field, Lines(picture, 0, 2)), 40);
    // Forty bytes are five whole groups of eight, which the levels above 0 average with both low bits dropped.
    const bool halvesFirst = JpegGetCpuLevel() != kLevelScalar;
    for (int x = 0; x < 40; ++x) {
        const int above = picture.At(x, 0), below = picture.At(x, 2);
        // The two ways differ when both samples are odd: 5 and 7 give 2 + 3 = 5 when halved first,
        // but 12 >> 1 = 6 when added first.
        EXPECT_EQ(picture.At(x, 1), halvesFirst ? (above >> 1) + (below >> 1) : (above + below) >> 1);
        EXPECT_EQ(picture.At(x, 479), picture.At(x, 478));
    }

    // A picture of nearly the frame's height is no field; nor is anything in a frame of 16 lines.
    JpegBitmap tall(40, -480, 8, 0x11);
    ASSERT_EQ(tall.Decode(JpegBitmap(Photograph(40, 479, 1)).Encode(10, 2)), kSuccess);
    // The bitmap was filled with 0x11 beforehand, so finding that value in the last row shows that
    // the decoder wrote the 479 lines of the picture and no more.
    EXPECT_EQ(tall.Rows()[479][0], 0x11);
    JpegBitmap small(40, -16, 8, 0x11);
    // Eight lines are exactly half of 16, yet the picture is not spread out: row 8, the first
    // below it, keeps its fill.
    ASSERT_EQ(small.Decode(JpegBitmap(Photograph(40, 8, 1)).Encode(10, 2)), kSuccess);
    EXPECT_EQ(small.Rows()[8][0], 0x11);
}

TEST(JpegDecode, DeepFieldLinesAreAveragedAsSamples)
{
    // Samples of 0x0FF and 0x100 average to 0x0FF or 0x100 only when they are averaged as words.
    Image field(16, 24, 1, 12);
    // Averaged byte by byte, 0x0FF and 0x100 would give 0x7F from the low bytes and 0x00 from the
    // high ones, that is 0x07F.
    for (int y = 0; y < field.height; ++y) {
        for (int x = 0; x < field.width; ++x)
            field.At(x, y) = y % 2 ? 0x100 : 0x0FF;
    }
    // Lossless coding keeps the two sample values exact, so the averages can be checked for
    // equality.
    const Bytes stream = JpegBitmap(field).Encode(10, kLosslessQuality);
    for (const int bitsPerPixel : {16, 12}) {
        JpegBitmap frame(16, -48, bitsPerPixel);
        ASSERT_EQ(frame.Decode(stream), kSuccess);
        const Image picture = frame.ToImage(12);
        EXPECT_EQ(Lines(picture, 0, 2), field);
        for (int y = 1; y + 1 < 48; y += 2)
            EXPECT_EQ(picture.At(3, y), (picture.At(3, y - 1) + picture.At(3, y + 1)) / 2) << y;
    }
}

TEST(JpegDecode, AnAvidCommentMakesTheFieldTheSecond)
{
    const Image field = Photograph(40, 240, 1);
    const Bytes stream = JpegBitmap(field).Encode(10, 2);
    Bytes marked(stream.begin(), stream.begin() + 2);
    // The length of 8 counts its own two bytes and the six that follow. The segment goes in
    // directly behind SOI, ahead of all other headers.
    const Bytes comment = {0xFF, kCom, 0, 8, 'A', 'V', 'I', 'D', 0, 0};
    marked.insert(marked.end(), comment.begin(), comment.end());
    marked.insert(marked.end(), stream.begin() + 2, stream.end());
    for (const auto& [bytes, firstLine] : {std::pair(stream, 0), std::pair(marked, 1)}) {
        JpegBitmap frame(40, -480, 8);
        ASSERT_EQ(frame.Decode(bytes), kSuccess);
        EXPECT_GE(Psnr(field, Lines(frame.ToImage(), firstLine, 2)), 40) << firstLine;
    }
}

TEST(JpegDecode, TwoFieldImagesFillTheirOwnLines)
{
    const Image image = Photograph(48, 64, 3);
    const Bytes stream = JpegBitmap(image).Encode(10, 2, kEncodeTwoFields);
    // Each field is a complete image with its own SOI, so two of them prove that the encoder
    // really split the picture.
    EXPECT_EQ(std::ranges::count(Markers(stream), kSoi), 2);
    EXPECT_GE(Psnr(image, Decoded(stream, image)), 40);
}

// Some writers state the frame's height in each field's frame header: both fields still hold half of it.
TEST(JpegDecode, FieldsWhoseFrameHeadersStateTheFramesHeightDecodeAsHalves)
{
    const Image image = Photograph(48, 64, 3);
    const Bytes halves = JpegBitmap(image).Encode(kFormatJpeg422, 2, kEncodeTwoFields | kEncodeVideoStream);
    // The heights are overwritten in place, so positions found in the unchanged stream stay valid
    // in this copy.
    Bytes stated = halves;
    int frames = 0;
    for (const Segment& segment : Segments(halves)) {
        if (segment.marker != kSof0)
            continue;
        ASSERT_EQ(segment.body.at(1) << 8 | segment.body.at(2), 32);
        // Offset 6 is the low byte of the height. The high byte is already 0, because the field's
        // height is 32, so writing 64 here states the whole frame's height.
        stated.at(segment.position + 6) = 64;
        ++frames;
    }
    // Without this check the loop could find no frame header, change nothing and let the
    // comparison pass for no reason.
    ASSERT_EQ(frames, 2);
    JpegBitmap expected(48, -64, 24);
    ASSERT_EQ(expected.Decode(halves), kSuccess);
    JpegBitmap decoded(48, -64, 24);
    ASSERT_EQ(decoded.Decode(stated), kSuccess);
    EXPECT_EQ(decoded.pixels, expected.pixels);
}

// An "mjpg" application segment after the first field's SOI, giving its size and the size that it is padded to.
Bytes WithMjpgSegment(const Bytes& field, std::uint32_t size, std::uint32_t paddedSize)
{
    // The length of 42 is made up of 2 bytes for itself, 4 zeros, 4 letters, two sizes of 4 bytes
    // and 24 zeros at the end. With the marker the segment takes 44 bytes.
    Bytes segment = {0xFF, kApp1, 0, 42, 0, 0, 0, 0, 'm', 'j', 'p', 'g'};
    for (const std::uint32_t value : {size, paddedSize}) {
        // Writes the value with its highest byte first, as JPEG headers do.
        for (int shift = 24; shift >= 0; shift -= 8)
            segment.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    segment.resize(segment.size() + 24);
    Bytes stream(field.begin(), field.begin() + 2);
    stream.insert(stream.end(), segment.begin(), segment.end());
    stream.insert(stream.end(), field.begin() + 2, field.end());
    return stream;
}

TEST(JpegDecode, AnMjpgSegmentTellsWhereThePaddedSecondFieldStarts)
{
    const Image image = Photograph(48, 64, 3);
    const Bytes fields = JpegBitmap(image).Encode(10, 2, kEncodeTwoFields);
    // The second SOI is where the second field starts, so everything before it is the first field.
    const std::size_t split = FindSegment(fields, kSoi, 1).position;
    const Bytes first(fields.begin(), fields.begin() + split);
    const Bytes padding(100, 0);
    // Lays out the given first field, 100 zero bytes and then the untouched second field.
    const auto padded = [&](const Bytes& field) {
        Bytes stream = field;
        stream.insert(stream.end(), padding.begin(), padding.end());
        stream.insert(stream.end(), fields.begin() + split, fields.end());
        return stream;
    };
    const Image expected = Decoded(fields, image);
    // The segment must state the field's size with the segment itself included, hence the 44 bytes
    // added for it.
    const auto size = static_cast<std::uint32_t>(first.size() + 44);
    // Size plus padding is the distance from the start of the stream to the second SOI. With it
    // the decoder must find both fields and give the same pixels as without any padding.
    EXPECT_EQ(Decoded(padded(WithMjpgSegment(first, size, size + padding.size())), image), expected);
    // Without it the padding hides the second field, and the first field's lines are doubled.
    EXPECT_NE(Decoded(padded(first), image), expected);
}

// Some writers of "AVI1" put text at byte 10 where the field's padded size belongs, and the size, little-endian, at
// byte 6: for a first field that size tells where the second begins.
TEST(JpegDecode, AnAvi1SegmentWithTextForItsSizesGivesTheFirstFieldsSizeLittleEndian)
{
    const Image image = Photograph(48, 64, 3);
    const Bytes fields = JpegBitmap(image).Encode(23, 6, kEncodeTwoFields | kEncodeVideoStream);
    const Segment avi1 = FindSegment(fields, kApp0);
    ASSERT_EQ(avi1.body.at(4), 1); // the first field
    const std::size_t body = avi1.position + 4;
    // Checks the layout that the edits below rely on: the encoder stores a big-endian size in body
    // bytes 6 to 9, and it equals the offset of the second field.
    const std::uint32_t padded = avi1.body.at(6) << 24 | avi1.body.at(7) << 16 | avi1.body.at(8) << 8 | avi1.body.at(9);
    const std::size_t split = FindSegment(fields, kSoi, 1).position;
    ASSERT_EQ(padded, split);

    // Padding beyond the size that the segment states hides the second field from any search but by that size.
    const Bytes padding(100, 0);
    Bytes withText = fields;
    // The padding goes in behind the segment, so the body offset computed above still holds.
    withText.insert(withText.begin() + std::ptrdiff_t(split), padding.begin(), padding.end());
    const std::uint32_t size = padded + static_cast<std::uint32_t>(padding.size());
    // Stores the lowest byte first: a size of 0x1234 becomes 34 12 00 00. Read as big-endian it
    // would point far beyond the stream.
    for (int i = 0; i < 4; ++i)
        withText[body + 6 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    std::ranges::copy(TextBytes("96 A"), withText.begin() + std::ptrdiff_t(body + 10));

    const Image expected = Decoded(fields, image);
    // Guards the reference itself. If both decodes went wrong in the same way, the equality below
    // would still hold.
    EXPECT_GE(Psnr(image, expected), 30);
    EXPECT_EQ(Decoded(withText, image), expected);
}

TEST(JpegDecode, ARawStreamOfBothFieldsFillsTheirLines)
{
    const Image image = Photograph(48, 64, 3);
    const Bytes stream = JpegBitmap(image).Encode(kFormatQzr, 6, kEncodeTwoFields | kEncodeVideoStream);
    JpegRawFormat record{};
    // The record is filled with the size of the whole frame, 64 lines, although each field in the
    // stream holds half of them.
    ASSERT_EQ(JpegFillRawFormatRecord(record, 48, 64, 24, 6, kFormatQzr, 0), kOk);
    JpegBitmap bitmap(48, -64, 24);
    ASSERT_EQ(bitmap.Decode(stream, 0, kFormatRawQzr, &record), kSuccess);
    EXPECT_GE(Psnr(image, bitmap.ToImage()), 30);
}

TEST(JpegDecode, MotionJpegWithoutHuffmanTablesTakesTheStandardOnes)
{
    const Image image = Photograph(64, 32, 3);
    const Bytes stream = JpegBitmap(image).Encode(23, 6, kEncodeVideoStream | kEncodeNoHuffmanTables);
    // Makes sure that the tables are really absent, so the decoder has to supply them itself.
    EXPECT_THAT(Markers(stream), testing::Not(testing::Contains(kDht)));
    EXPECT_GE(Psnr(image, Decoded(stream, image)), 35);

    Bytes plain = JpegBitmap(image).Encode(23, 6, kEncodeNoHuffmanTables);
    JpegBitmap bitmap(64, -32, 24);
    // Without the video stream option the same lack of tables is an error, unless the caller names
    // the format as a JPEG field, as the next line does.
    EXPECT_EQ(bitmap.Decode(plain), kBadDcTable);
    EXPECT_EQ(bitmap.Decode(plain, 0, kFormatJpegField), kSuccess);
}

TEST(JpegDecode, GarbageBeforeTheImageAndAfterAnApplicationSegmentIsSkipped)
{
    const Image image = Photograph(16, 16, 1);
    Bytes stream(3000, 0x17);
    const Bytes jpeg = JpegBitmap(image).Encode(10, 2);
    stream.insert(stream.end(), jpeg.begin(), jpeg.end());
    EXPECT_GE(Psnr(image, Decoded(stream, image)), 40);

    // An application segment that says it is shorter than it is leaves bytes that are no marker.
    Bytes longApp(jpeg.begin(), jpeg.begin() + 2);
    // The length of 4 covers itself and the letters E and x. A reader that trusts it lands on the
    // remaining six bytes, none of which is 0xFF, and has to search for the next marker.
    const Bytes app = {0xFF, kApp1, 0, 4, 'E', 'x', 'i', 'f', 0, 0, 0x4D, 0x4D};
    longApp.insert(longApp.end(), app.begin(), app.end());
    longApp.insert(longApp.end(), jpeg.begin() + 2, jpeg.end());
    EXPECT_GE(Psnr(image, Decoded(longApp, image)), 40);

    // A stream may begin with its comment in place of SOI.
    Bytes commentFirst = {0xFF, kCom, 0, 4, 'h', 'i'};
    commentFirst.insert(commentFirst.end(), jpeg.begin() + 2, jpeg.end());
    EXPECT_GE(Psnr(image, Decoded(commentFirst, image)), 40);
}

// A grey frame whose every block has the largest DC difference of 8-bit DCT coding, +32767 (category 15, T.81
// F.1.2.1), and nothing else: its DC table has the one code 0 for category 15, its AC table the one code 0 for EOB.
Bytes LargestDcDifferences(int width, int height)
{
    // The DQT length of 0x43 is 67: two bytes for itself, one for precision and table number, and
    // 64 entries. Each entry is 1, so the coefficients pass through dequantisation unchanged.
    Bytes stream = {0xFF, kSoi, 0xFF, kDqt, 0x00, 0x43, 0x00};
    stream.insert(stream.end(), kBlockSize, 1);
    const Bytes frame = {0xFF,
                         kSof0,
                         0x00,
                         0x0B,
                         8,
                         std::uint8_t(height >> 8),
                         std::uint8_t(height),
                         std::uint8_t(width >> 8),
                         std::uint8_t(width),
                         1,
                         1,
                         0x11,
                         0};
    stream.insert(stream.end(), frame.begin(), frame.end());
    // Writes DC table 0 and then AC table 0. Each length of 0x14 = 20 covers itself, the class
    // byte, 16 code counts and one value; the first count of 1 gives a single code of one bit.
    for (const int tableClass : {0x00, 0x10}) {
        const Bytes table = {0xFF, kDht, 0x00, 0x14, std::uint8_t(tableClass), 1};
        stream.insert(stream.end(), table.begin(), table.end());
        stream.insert(stream.end(), 15, 0);
        stream.push_back(tableClass == 0 ? 15 : 0x00);
    }
    const Bytes scan = {0xFF, kSos, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};
    stream.insert(stream.end(), scan.begin(), scan.end());
    // Each block: the DC code 0, fifteen 1-bits of +32767, the EOB code 0. The last byte is padded with 1-bits.
    std::uint32_t bits = 0;
    int count = 0;
    // Appends the low `size` bits and writes out whole bytes. At most 7 bits are left over between
    // calls, so adding 17 needs no more than 24 of the 32 bits.
    const auto put = [&](std::uint32_t value, int size) {
        bits = bits << size | value;
        for (count += size; count >= 8; count -= 8) {
            const auto byte = std::uint8_t(bits >> (count - 8));
            stream.push_back(byte);
            // In entropy-coded data a 0xFF must be followed by 0x00, or a decoder would take it
            // for the start of a marker. The runs of 1-bits here produce many such bytes.
            if (byte == 0xFF)
                stream.push_back(0x00);
        }
        bits &= (1u << count) - 1;
    };
    // The division drops any remainder, so width and height must be multiples of 8 for the block
    // count to match the frame header.
    for (int block = 0; block < width / 8 * (height / 8); ++block)
        put(0x7FFF << 1, 17);
    put(0x7F, (8 - count) % 8);
    stream.insert(stream.end(), {0xFF, kEoi});
    return stream;
}

// The DC predictor sums more than 65,536 of them, past any 32-bit integer: it wraps as the coefficient does.
TEST(JpegDecode, TheDcPredictorWrapsAsItsCoefficients)
{
    // That makes 256 * 258 = 66,048 blocks, whose differences add up to 66,048 * 32,767 =
    // 2,164,194,816, beyond the signed 32-bit limit of 2,147,483,647.
    const Bytes stream = LargestDcDifferences(2048, 2064);
    JpegBitmap bitmap(2048, -2064, 8);
    ASSERT_EQ(bitmap.Decode(stream), kSuccess);
    EXPECT_GE(Psnr(DecodeWithDjpeg(stream), bitmap.ToImage()), 40);
}

// Just past the first segment of `marker`.
std::size_t End(const Bytes& bytes, int marker)
{
    const Segment segment = FindSegment(bytes, marker);
    // The 4 stands for the two bytes of marker and two of length, neither of which is part of the
    // body.
    return segment.position + 4 + segment.body.size();
}

// The first segment of `marker` with its body `change` bytes longer (zeros at its end) or shorter.
Bytes Lengthened(const Bytes& bytes, int marker, int change)
{
    const Segment segment = FindSegment(bytes, marker);
    const std::size_t end = segment.position + 4 + segment.body.size();
    Bytes changed = change >= 0 ? Inserted(bytes, end, Bytes(std::size_t(change), 0)) : bytes;
    // For a negative change, removes that many bytes from the end of the body, so the segments
    // behind it move up.
    if (change < 0)
        changed.erase(changed.begin() + std::ptrdiff_t(end) + change, changed.begin() + std::ptrdiff_t(end));
    // The length field counts its own two bytes. A negative change turns into a huge unsigned
    // number, and the sum wraps to the right value: a body of 15 with a change of -1 gives 15 + 2
    // - 1 = 16.
    const std::size_t length = segment.body.size() + 2 + std::size_t(std::ptrdiff_t(change));
    return Patched(changed, segment.position + 2, {std::uint8_t(length >> 8), std::uint8_t(length)});
}

TEST(JpegDecode, RefusesWhatItCannotHoldOrRead)
{
    const Image image = Photograph(33, 17, 3);
    const Bytes stream = JpegBitmap(image).Encode(23, 6);
    const auto patchedIn = [](const Bytes& bytes, int marker, std::size_t offset, std::uint8_t value) {
        Bytes copy = bytes;
        // The offset counts from the first body byte. An offset of -3 wraps as unsigned and lands
        // at position + 1, the marker's code, which is how the arithmetic coding case turns SOF0
        // into SOF9.
        copy.at(FindSegment(bytes, marker).position + 4 + offset) = value;
        return copy;
    };
    const auto patched = [&](int marker, std::size_t offset, std::uint8_t value) {
        return patchedIn(stream, marker, offset, value);
    };
    // Lossless samples go to the caller as they are: colour of more than 8 bits and grey deeper than the pixels are
    // refused, not narrowed.
    const Bytes losslessColour = JpegBitmap(image).Encode(10, kLosslessQuality);
    const Bytes lossless16 = JpegBitmap(Noise(33, 17, 1, 16)).Encode(10, kLosslessQuality);
    // A progressive image reads the markers between its scans, where a second frame header does not belong.
    const Bytes progressive = EncodeWithCjpeg(image, "-progressive");
    const auto WithSecondFrame = [](const Bytes& bytes) {
        const Segment frame = FindSegment(bytes, kSof2);
        Bytes copy = bytes;
        const std::size_t lastScan = FindSegment(bytes, kSos, 1).position;
        // Copies the whole frame segment, marker and length included, to just before the second
        // SOS, so it is met after scan data has been decoded.
        copy.insert(copy.begin() + lastScan, bytes.begin() + frame.position,
                    bytes.begin() + frame.position + 4 + frame.body.size());
        return copy;
    };
    // Garbage before the image is skipped, but not the header of a document that holds the image as a thumbnail.
    const auto WithCompoundHeader = [](const Bytes& bytes) {
        Bytes copy = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        copy.insert(copy.end(), bytes.begin(), bytes.end());
        return copy;
    };
    const auto decode = [](const Bytes& bytes, int width, int height, int bitsPerPixel) {
        // Four bytes per pixel plus three spare pixels per row is enough for the depths used here
        // with rows padded to four bytes, even if a case that should be refused were decoded.
        Bytes pixels(4 * std::size_t(width + 3) * height);
        return JpegDecodeMemory(bytes.data(), bytes.size(), pixels.data(), kFormatDetect, width, height, bitsPerPixel);
    };
    // Each row damages one thing, so its result belongs to that thing. In the frame body offset 7
    // is the first component's sampling and 8 its quantisation table; in the scan body offset 1 is
    // its identifier and 2 its Huffman tables. Tables 0x22 have permitted numbers but are not
    // defined, while 0x05 names a table number that is out of range, hence the different codes.
    const struct {
        const char* what;
        Bytes bytes;
        int width, height, bitsPerPixel, result;
    } kCases[] = {
        {"narrow", stream, 32, 17, 24, kBadImageSize},
        {"short", stream, 33, 16, 24, kBadImageSize},
        {"grey pixels", stream, 33, 17, 8, kBadBitsPerPixel},
        {"a TIFF file", TextBytes("II*\0"), 33, 17, 24, kBadFormat},
        {"no image", TextBytes("nothing here"), 33, 17, 24, kBadFormat},
        {"a compound document", WithCompoundHeader(stream), 33, 17, 24, kBadFormat},
        {"quantisation table 4", patched(kSof0, 8, 4), 33, 17, 24, kBadFormat},
        {"sampling 0", patched(kSof0, 7, 0x01), 33, 17, 24, kBadSamplingFactors},
        {"Huffman table 5", patched(kSos, 2, 0x05), 33, 17, 24, kBadFormat},
        {"undefined Huffman table", patched(kSos, 2, 0x22), 33, 17, 24, kBadDcTable},
        {"unknown component", patched(kSos, 1, 9), 33, 17, 24, kBadFormat},
        {"arithmetic coding", patched(kSof0, -3, kSof0 + 9), 33, 17, 24, kBadFormat},
        {"a frame inside the data", WithSecondFrame(progressive), 33, 17, 24, kFrameMismatch},
        {"lossless colour of 12 bits", patchedIn(losslessColour, kSof3, 0, 12), 33, 17, 24, kBadFormat},
        {"lossless 16 bits into bytes", lossless16, 33, 17, 8, kBadBitsPerPixel},
        {"lossless 16 bits into 12", lossless16, 33, 17, 12, kBadBitsPerPixel},
        {"cut in a segment", Bytes(stream.begin(), stream.begin() + FindSegment(stream, kDht).position + 9), 33, 17, 24,
         kTruncatedSegment},
        {"a DCT frame of 17 bits", patched(kSof0, 0, 17), 33, 17, 24, kBadFormat},
        {"a capture card's first byte without its mark", Inserted(stream, 0, {0x18, 0x00, 0x00}), 33, 17, 24,
         kBadFormat},
        {"a frame header over 18 bytes", Lengthened(stream, kSof0, 4), 33, 17, 24, kBadFormat},
        {"a scan header over 12 bytes", Lengthened(stream, kSos, 4), 33, 17, 24, kBadFormat},
        {"a frame header short of its components", Lengthened(stream, kSof0, -1), 33, 17, 24, kBadFormat},
        {"bytes after a table beyond the search before any application segment",
         Inserted(Without(stream, kApp0), End(Without(stream, kApp0), kDht), Bytes(4100, 0x17)), 33, 17, 24,
         kBadFormat},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(decode(row.bytes, row.width, row.height, row.bitsPerPixel), row.result) << row.what;
    JpegBitmap bitmap(33, -17, 24);
    // A null source with a nonzero size is rejected as an argument, not reported as a bad format.
    EXPECT_EQ(JpegDecodeMemory(nullptr, 10, bitmap.pixels.data(), 0, 33, 17, 24), kBadArgument);
}

TEST(JpegDecode, SegmentsThatWritersGetWrongDecodeAsTheyMean)
{
    const Image colour = Photograph(40, 24, 3);
    const Image grey12 = Photograph(40, 24, 1, 12);
    const Bytes baseline = EncodeWithCjpeg(colour, "-quality 90");
    const Bytes twelveBit = EncodeWithDcmtk(grey12, "+ee");
    const Bytes ycck = JpegBitmap(colour).Encode(kFormatYcck444, 6);

    // A DHT segment whose length runs over the next marker: the counts add two codes that the data never uses, and
    // the next segment's marker is the first of their values.
    const Segment luminanceDc = FindSegment(baseline, kDht);
    // The edits below assume that the first table is DC table 0, so this fails early if the
    // encoder orders its tables otherwise.
    ASSERT_EQ(luminanceDc.body.at(0), 0x00);
    Bytes overlong = baseline;
    // Offset 3 is the low byte of the segment's length. The two added bytes are the marker of the
    // next segment, which the decoder must still go on to read.
    overlong.at(luminanceDc.position + 3) += 2;
    overlong.at(luminanceDc.position + 4 + 16) += 2; // codes of 16 bits, where the example table has room

    // The expected image comes from another decoder reading the undamaged stream, so each row asks
    // that the fault make no difference. For three components the frame body is 6 + 3 * 3 = 15
    // bytes and the scan body 1 + 3 * 2 + 3 = 10; two more bytes are accepted for either, where
    // four are refused in the test above.
    const struct {
        const char* what;
        Bytes bytes;
        Image expected;
        const Image& shape;
    } kCases[] = {
        {"a DHT length over the next marker", overlong, DecodeWithDjpeg(baseline), colour},
        {"an 8-bit frame stating 16 bits", Patched(baseline, FindSegment(baseline, kSof0).position + 4, {16}),
         DecodeWithDjpeg(baseline), colour},
        {"a 12-bit frame stating 10 bits", Patched(twelveBit, FindSegment(twelveBit, kSof1).position + 4, {10}),
         DecodeWithDcmtk(twelveBit, grey12), grey12},
        {"an Adobe tag in capitals", Patched(ycck, FindSegment(ycck, kApp14).position + 4, {'A', 'D', 'O', 'B', 'E'}),
         DecodeWithFfmpeg(ycck, colour), colour},
        {"a frame header longer than its components", Lengthened(baseline, kSof0, 2), DecodeWithDjpeg(baseline),
         colour},
        {"a scan header longer than its components", Lengthened(baseline, kSos, 2), DecodeWithDjpeg(baseline), colour},
        {"a capture card's mark", Inserted(baseline, 0, {0x18, 0x00, 0x9C}), DecodeWithDjpeg(baseline), colour},
        {"bytes after the frame header", Inserted(baseline, FindSegment(baseline, kDht).position, {0x17, 0x17}),
         DecodeWithDjpeg(baseline), colour},
        {"bytes after a table within the search after an application segment",
         Inserted(baseline, End(baseline, kDht), Bytes(4100, 0x17)), DecodeWithDjpeg(baseline), colour},
        {"a restart marker among the headers, and bytes after it",
         Inserted(baseline, FindSegment(baseline, kSos).position, {0xFF, kRst0 + 3, 0x17}), DecodeWithDjpeg(baseline),
         colour},
        {"a height in a DNL segment among the headers",
         Inserted(Patched(baseline, FindSegment(baseline, kSof0).position + 5, {0, 0}),
                  FindSegment(baseline, kSos).position, {0xFF, kDnl, 0, 4, 0, 24}),
         DecodeWithDjpeg(baseline), colour},
    };
    for (const auto& row : kCases)
        EXPECT_GE(Psnr(row.expected, Decoded(row.bytes, row.shape)), 40) << row.what;
}

// A caller that drives the frame driver itself opens its source as the entry point does, and gets the same pixels.
TEST(JpegDecode, AStateOpenedOnMemoryDecodesAsTheEntryPointDoes)
{
    const Image image = Photograph(48, 32, 3);
    const struct {
        const char* what;
        Bytes stream;
        int format;
        int result;
    } kCases[] = {
        {"a JPEG stream", JpegBitmap(image).Encode(kFormatJpeg422, 6), kFormatDetect, kOk},
        {"a QZR file", JpegBitmap(image).Encode(kFormatQzr, 6), kFormatDetect, kOk},
        {"a TIFF file", TextBytes("MM"), kFormatDetect, kBadFormat},
        {"a raw stream without its record", JpegBitmap(image).Encode(kFormatQzr, 6, kEncodeVideoStream), kFormatRawQzr,
         kBadFormat},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        ASSERT_EQ(JpegOpenMemorySource(*state, row.stream, row.format), row.result) << row.what;
        // A source that failed to open has nothing to decode, so the row ends once its result has
        // been checked.
        if (row.result != kOk)
            continue;
        // The order is open, begin, then decode: begin must succeed before the state is asked for
        // pixels.
        ASSERT_EQ(JpegDecodeBegin(*state), kOk) << row.what;
        JpegBitmap bitmap(image.width, -image.height, 24);
        EXPECT_EQ(JpegDecodeImage(*state, bitmap.Rows()), kOk) << row.what;
        // Both paths must give identical pixels, so no PSNR margin is used.
        EXPECT_EQ(bitmap.ToImage(), Decoded(row.stream, image)) << row.what;
    }
}

TEST(JpegDecode, BitsThatBeginNoCodeAreRefused)
{
    // Sixteen 1-bits begin no code of the example tables (T.81, C.2).
    const Image image = Photograph(16, 8, 1);
    const Bytes stream = EncodeWithCjpeg(image, "-grayscale -quality 90");
    const Segment scan = FindSegment(stream, kSos);
    // Two bytes of marker, two of length and the body lead to the first byte of entropy-coded
    // data, where the first block's DC code begins.
    const std::size_t data = scan.position + 2 + 2 + scan.body.size();
    const auto decode = [&](std::initializer_list<std::uint8_t> bits) {
        Bytes damaged = stream;
        std::ranges::copy(bits, damaged.begin() + data);
        JpegBitmap bitmap(16, -8, 8);
        return bitmap.Decode(damaged);
    };
    // Each 0x00 after 0xFF is stuffing that the decoder drops, so the four bytes supply exactly
    // sixteen 1-bits. Left out, the 0xFF bytes would be read as part of a marker instead.
    EXPECT_EQ(decode({0xFF, 0x00, 0xFF, 0x00}), kBadCode);
}

TEST(JpegDecode, QzrFilesRawAndBareStreamsDecodeWithTheTablesTheyWereCodedWith)
{
    const Image colour = Photograph(67, 45, 3);
    const Image grey = Photograph(67, 45, 1);
    // The first two kinds are recognised from their own bytes. The other three depend on a record
    // for what the decoder needs, so `needsRecord` also decides which format is passed.
    const struct {
        int format, quality;
        std::uint32_t options;
        bool needsRecord;
    } kCases[] = {
        {kFormatQzr, 40, 0, false},
        {kFormatQzrAlias, 6, 0, false},
        {kFormatQzrAlias, 6, kEncodeVideoStream, true},
        {kFormatQzrBare, 20, 0, true},
        {kFormatQzr444, 20, kEncodeVideoStream, true},
    };
    for (const Image* image : {&colour, &grey}) {
        for (const auto& row : kCases) {
            SCOPED_TRACE(testing::Message() << row.format << " " << row.options << " " << image->channels);
            const int bitsPerPixel = 8 * image->channels;
            const Bytes stream = JpegBitmap(*image).Encode(row.format, row.quality, row.options);
            JpegRawFormat record{};
            ASSERT_EQ(
                JpegFillRawFormatRecord(record, image->width, image->height, bitsPerPixel, row.quality, row.format, 0),
                kOk);
            // A video stream is opened as the raw format, a bare one under the format it was
            // encoded with, and the rest are left to detection.
            const int format = row.needsRecord ? (row.options ? kFormatRawQzr : row.format) : kFormatDetect;
            JpegBitmap bitmap(image->width, -image->height, bitsPerPixel);
            ASSERT_EQ(bitmap.Decode(stream, 0, format, row.needsRecord ? &record : nullptr), kSuccess);
            EXPECT_GE(Psnr(*image, bitmap.ToImage()), 30);
            if (row.needsRecord) {
                // Repeats the decode without the record, which must be refused: this shows that
                // the success above came from the record and not from guessing.
                EXPECT_EQ(bitmap.Decode(stream, 0, format, nullptr), kBadFormat);
            }
        }
    }
}

} // namespace
} // namespace vorn::jpeg
