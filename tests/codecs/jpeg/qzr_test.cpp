#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/flags.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/encoder/qzr_writer.h"
#include "codecs/jpeg/io/qzr_reader.h"
#include "tests/codecs/jpeg/peers.h"

#include <gtest/gtest.h>

namespace vorn::jpeg {
namespace {

using namespace test;

constexpr std::uint8_t kStreamMaskByte = 0x96;

// The quality and sampling set that a QZR format codes 24-bit pixels with.
std::tuple<int, int> Resolved(int quality)
{
    int set = -1;
    EXPECT_EQ(JpegResolveQualityFactor(kFormatQzr, 24, quality, set, nullptr), kOk);
    return {quality, set};
}

int ParseFailure(auto parse)
{
    try {
        parse();
        return kOk;
    } catch (const Failure& failure) {
        return failure.code;
    }
}

// A "VORN" or "Vorn" header of 24 bytes, to be changed byte by byte.
Bytes FileHeader(std::string_view magic, int colourByte, int width, int height)
{
    Bytes header(24);
    std::copy(magic.begin(), magic.end(), header.begin());
    header[6] = static_cast<std::uint8_t>(colourByte);
    header[16] = static_cast<std::uint8_t>(width), header[17] = static_cast<std::uint8_t>(width >> 8);
    header[18] = static_cast<std::uint8_t>(height), header[19] = static_cast<std::uint8_t>(height >> 8);
    header[21] = 0x20;
    header[22] = 40;
    return header;
}

TEST(JpegQzr, AFileDecodesInAnotherDecoderOnceUnmasked)
{
    const Image image = Photograph(203, 151, 3);
    const Bytes file = JpegBitmap(image).Encode(kFormatQzr, 40);
    const QzrFileHeader header = JpegParseQzrHeader(file);
    EXPECT_TRUE(header.extended);
    EXPECT_TRUE(header.markersFollow);
    EXPECT_FALSE(header.progressive);
    EXPECT_EQ(std::tie(header.width, header.height, header.frameHeight),
              std::tie(image.width, image.height, image.height));
    EXPECT_EQ(std::tie(header.quality, header.samplingSet), Resolved(40));
    EXPECT_EQ(std::tie(header.componentCount, header.fieldCoded), std::make_tuple(3, false));
    EXPECT_EQ(header.maskStart, 46u);
    EXPECT_EQ(header.headerBytes, 46u);

    // What follows the header is the JPEG stream after its SOI, under the mask.
    Bytes stream = {0xFF, 0xD8};
    for (std::size_t i = header.maskStart; i < file.size(); ++i)
        stream.push_back(file[i] ^ kStreamMaskByte);
    EXPECT_GE(Psnr(image, DecodeWithDjpeg(stream)), 30);
}

// The short header carries the same marker segments under the mask as the file header does: put in front of a file's
// scans in that header's place, it makes a stream another decoder shows, and that our decoder reads as the file.
TEST(JpegQzr, TheShortHeaderLeadsTheSameSegmentsAsTheFileHeader)
{
    const Image image = Photograph(64, 48, 3);
    const JpegBitmap bitmap(image);
    const std::unique_ptr<JpegState> state =
        EncodingState(std::get<1>(Resolved(40)), kDialectQzr, image.width, image.height, 40);
    Bytes file;
    ASSERT_EQ(EncodeRows(*state, bitmap.Rows(), 1 << 16, file), kOk);

    Bytes shortHeader(1 << 12);
    JpegAttachMemoryTarget(*state, shortHeader);
    JpegOutput fresh;
    fresh.writeCallback = state->output.writeCallback;
    state->output = fresh;
    state->flags &= ~kHasMarkers;
    JpegWriteShortQzrHeader(*state);
    JpegOutputRefill(state->output);
    shortHeader.resize(state->memory.outputHighWater);
    EXPECT_TRUE(state->Has(kHasMarkers));

    // The colour byte is the file header's: the sampling and the field bit are coded alike in both.
    const Bytes expected = {14, 0, 0, 0, 0, file.at(6), 0x08, 0, 40, 0, 14, 0, 0, 0};
    ASSERT_GT(shortHeader.size(), expected.size());
    EXPECT_EQ(Bytes(shortHeader.begin(), shortHeader.begin() + 14), expected);
    const std::size_t tables = shortHeader.size() - 14;
    ASSERT_GE(file.size(), 46 + tables);
    EXPECT_TRUE(std::equal(shortHeader.begin() + 14, shortHeader.end(), file.begin() + 46));

    Bytes stream = {0xFF, 0xD8};
    for (std::size_t i = 14; i < shortHeader.size(); ++i)
        stream.push_back(shortHeader[i] ^ kStreamMaskByte);
    for (std::size_t i = 46 + tables; i < file.size(); ++i)
        stream.push_back(file[i] ^ kStreamMaskByte);
    const Image plain = DecodeWithDjpeg(stream);
    EXPECT_GE(Psnr(image, plain), 30);

    // The header reader reads the short form: the frame header gives the size, and the pixels are the file's.
    Bytes shortFile = shortHeader;
    shortFile.insert(shortFile.end(), file.begin() + std::ptrdiff_t(46 + tables), file.end());
    const QzrFileHeader header = JpegParseQzrHeader(shortFile);
    EXPECT_TRUE(header.shortForm);
    EXPECT_TRUE(header.markersFollow);
    EXPECT_FALSE(header.progressive);
    EXPECT_EQ(std::tie(header.quality, header.samplingSet), std::tie(state->quality, state->samplingSet));
    EXPECT_EQ(std::tie(header.maskStart, header.headerBytes), std::make_tuple(std::uint64_t{14}, std::size_t{14}));
    JpegBitmap fromShort(image.width, -image.height, 24);
    ASSERT_EQ(fromShort.Decode(shortFile, 0, kFormatQzr), kSuccess);
    JpegBitmap fromFile(image.width, -image.height, 24);
    ASSERT_EQ(fromFile.Decode(file), kSuccess);
    EXPECT_EQ(fromShort.pixels, fromFile.pixels);
    EXPECT_GE(Psnr(plain, fromShort.ToImage()), 44);
}

// The container stands in for the SOI that the stream leaves out: the segment procedure hears of one, without a
// body, before the first marker segment, and after the thumbnail block that comes before them.
TEST(JpegQzr, TheSegmentProcedureHearsOfAnSoiBeforeTheSegments)
{
    const Image image = Photograph(32, 16, 3);
    Bytes file = JpegBitmap(image).Encode(kFormatQzr, 40);
    const Bytes thumbnail = {1, 1, 24, 9, 8, 7};
    file[5] = 0x10;
    file[34] += static_cast<std::uint8_t>(thumbnail.size());
    file.insert(file.begin() + 46, thumbnail.begin(), thumbnail.end());
    const int firstMarker = file.at(46 + thumbnail.size() + 1) ^ kStreamMaskByte;

    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    ASSERT_EQ(JpegOpenMemorySource(*state, file), kOk);
    std::vector<std::pair<int, std::size_t>> heard;
    state->decoder.segmentProc = [&](int marker, ByteSpan body) {
        heard.emplace_back(marker, body.size());
        return kOk;
    };
    ASSERT_EQ(JpegDecodeBegin(*state), kOk);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(int{kQzrThumbnailSegment}, thumbnail.size()));
    EXPECT_EQ(heard[1], std::make_pair(int{kSoi}, std::size_t{0}));
    EXPECT_EQ(heard[2].first, firstMarker);
    EXPECT_NE(firstMarker, kSoi);
    EXPECT_EQ(std::ranges::count(heard, kSoi, &std::pair<int, std::size_t>::first), 1);
}

// The file with its marker segments of `marker` taken out from under the mask.
Bytes WithoutMaskedSegments(const Bytes& file, int marker)
{
    constexpr std::size_t kHeaderBytes = 46;
    Bytes stream = {0xFF, kSoi};
    for (std::size_t i = kHeaderBytes; i < file.size(); ++i)
        stream.push_back(file[i] ^ kStreamMaskByte);
    const Bytes kept = Without(stream, marker);
    Bytes changed(file.begin(), file.begin() + kHeaderBytes);
    for (std::size_t i = 2; i < kept.size(); ++i)
        changed.push_back(kept[i] ^ kStreamMaskByte);
    return changed;
}

// Nothing implies the tables of a QZR file whose marker segments follow its header.
TEST(JpegQzr, AFileWhoseSegmentsLackTheirTablesIsRefused)
{
    const Image image = Photograph(32, 16, 3);
    const Bytes file = JpegBitmap(image).Encode(kFormatQzr, 40);
    JpegBitmap bitmap(image.width, -image.height, 24);
    ASSERT_EQ(bitmap.Decode(WithoutMaskedSegments(file, 0x100)), kSuccess);
    EXPECT_EQ(bitmap.Decode(WithoutMaskedSegments(file, kDht)), kBadFormat);
    EXPECT_EQ(bitmap.Decode(WithoutMaskedSegments(file, kDqt)), kBadFormat);
}

TEST(JpegQzr, ARawStreamGivesItsLengthAndTheRecordsFrame)
{
    const JpegBitmap bitmap(Photograph(64, 48, 3));
    const Bytes stream = bitmap.Encode(kFormatQzr, 40, kEncodeVideoStream);
    JpegRawFormat record{};
    ASSERT_EQ(JpegFillRawFormatRecord(record, 64, 48, 24, 40, kFormatQzr, 0), kOk);
    const QzrRawHeader header = JpegParseRawQzrHeader(stream, &record);
    EXPECT_EQ(header.streamLength, stream.size());
    EXPECT_TRUE(header.extended);
    EXPECT_EQ(header.maskStart, 8u);
    EXPECT_EQ(std::tie(header.width, header.height), std::make_tuple(64, 48));
    EXPECT_EQ(std::tie(header.quality, header.samplingSet), Resolved(40));
    EXPECT_EQ(header.fieldFlags, kVideoStream);
}

TEST(JpegQzr, ReadsFieldsDensityThumbnailAndPalette)
{
    // Grey, one field of the frame: a "Vorn" file gives the frame's height, a "VORN" file the field's.
    Bytes file = FileHeader("Vorn", 0xE0, 320, 241);
    file.resize(46);
    file[34] = 46;
    QzrFileHeader header = JpegParseQzrHeader(file);
    EXPECT_EQ(std::tie(header.samplingSet, header.componentCount, header.fieldCoded),
              std::make_tuple(int{kSetGrey}, 1, true));
    EXPECT_EQ(std::tie(header.height, header.frameHeight), std::make_tuple(121, 241));
    EXPECT_EQ(header.colourCode, 1);
    EXPECT_EQ(header.densityUnits, 0);

    file = FileHeader("VORN", 0x90, 320, 120); // 2x2 luma, one field
    file[5] = 0x11;                            // a thumbnail and a palette follow
    file[7] = 44, file[9] = 88;                // both densities
    file[12] = 6;                              // colour interpretation
    const Bytes thumbnail = {2, 1, 24, 1, 2, 3, 4, 5, 6};
    file.insert(file.end(), thumbnail.begin(), thumbnail.end());
    file.resize(file.size() + 768 + 10);
    header = JpegParseQzrHeader(file);
    EXPECT_EQ(std::tie(header.samplingSet, header.fieldCoded), std::make_tuple(int{kSetYcc420}, true));
    EXPECT_EQ(std::tie(header.height, header.frameHeight), std::make_tuple(120, 240));
    EXPECT_EQ(std::tie(header.densityUnits, header.xDensity, header.yDensity), std::make_tuple(1, 44, 88));
    EXPECT_EQ(header.colourCode, 6);
    EXPECT_EQ(Bytes(header.thumbnail.begin(), header.thumbnail.end()), thumbnail);
    EXPECT_TRUE(header.palette);
    EXPECT_EQ(header.headerBytes, 24u + thumbnail.size() + 768);
    EXPECT_EQ(header.maskStart, header.headerBytes);

    // The short form: its size, a thumbnail, 1x1 sampling of one field, progressive scans after marker segments.
    file = {14, 0, 0, 0, 0x10, 0xA0, 0x0C, 0, 75, 0, 23, 0, 0, 0};
    file.insert(file.end(), thumbnail.begin(), thumbnail.end());
    file.resize(file.size() + 10);
    header = JpegParseQzrHeader(file);
    EXPECT_TRUE(header.shortForm);
    EXPECT_EQ(std::tie(header.samplingSet, header.componentCount, header.fieldCoded),
              std::make_tuple(int{kSetYcc444}, 3, true));
    EXPECT_EQ(std::tie(header.markersFollow, header.progressive, header.quality), std::make_tuple(true, true, 75));
    EXPECT_EQ(Bytes(header.thumbnail.begin(), header.thumbnail.end()), thumbnail);
    EXPECT_EQ(std::tie(header.headerBytes, header.maskStart), std::make_tuple(std::size_t{23}, std::uint64_t{23}));
}

TEST(JpegQzr, RefusesMalformedHeaders)
{
    const Bytes good = FileHeader("VORN", 0x20, 8, 8);
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const Bytes thumbnailCut = [&] {
        Bytes bytes = changed(5, 0x10);
        bytes.insert(bytes.end(), {4, 4, 8, 0, 0});
        return bytes;
    }();
    const struct {
        const char* what;
        Bytes file;
    } kCases[] = {
        {"magic", changed(1, 'o')},
        {"colour format", changed(6, 0x30)},
        {"one bit a pixel", changed(20, 1)},
        {"short", Bytes(good.begin(), good.end() - 1)},
        {"extension missing",
         [&] {
             Bytes bytes = good;
             bytes[1] = 'o', bytes[2] = 'r', bytes[3] = 'n';
             return bytes;
         }()},
        {"thumbnail cut", thumbnailCut},
        {"palette missing", changed(5, 0x01)},
        // Nothing but marker segments would give the short form's size.
        {"short form without marker segments", {14, 0, 0, 0, 0, 0x20, 0x04, 0, 40, 0, 14, 0, 0, 0}},
        {"short form cut", {14, 0, 0, 0, 0, 0x20, 0x08, 0, 40, 0, 14, 0, 0}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ParseFailure([&] { JpegParseQzrHeader(row.file); }), kBadFormat);
    }
    EXPECT_EQ(ParseFailure([&] { JpegParseQzrHeader(good); }), kOk);
}

TEST(JpegQzr, ChecksTheRawRecordAndTheStreamLength)
{
    Bytes stream = {100, 0, 0, 0, 0x04, 0xA0, 30, 0};
    stream.resize(100);
    const auto record = [](std::uint32_t size, std::uint32_t width, int kind) {
        JpegRawFormat made{};
        made.size = size, made.width = width, made.height = 481, made.headerKind = static_cast<std::uint8_t>(kind);
        return made;
    };

    const JpegRawFormat kGood = record(20, 720, 0x20);
    // The second field of a frame of 481 lines has 240 of them.
    const QzrRawHeader header = JpegParseRawQzrHeader(stream, &kGood);
    EXPECT_EQ(header.fieldFlags, kVideoStream | kSecondField);
    EXPECT_EQ(std::tie(header.height, header.frameHeight, header.quality), std::make_tuple(240, 481, 30));
    EXPECT_EQ(header.samplingSet, kSetYcc444);

    const auto failure = [&](JpegRawFormat changed, std::size_t length) {
        return ParseFailure([&] { JpegParseRawQzrHeader(ByteSpan(stream).first(length), &changed); });
    };
    EXPECT_EQ(ParseFailure([&] { JpegParseRawQzrHeader(stream, nullptr); }), kBadFormat);
    EXPECT_EQ(failure(record(19, 720, 0x20), 100), kBadFormat);
    EXPECT_EQ(failure(record(20, 720, 0x21), 100), kBadFormat);
    EXPECT_EQ(failure(record(20, 0x10000, 0x20), 100), kBadImageSize);
    EXPECT_EQ(failure(kGood, 99), kPrematureEnd);
    EXPECT_EQ(failure(kGood, 6), kPrematureEnd);

    // The plain kind is the length alone; every other kind keeps four bytes after it, read only by the extended kind.
    for (const auto& [kind, maskStart, quality] :
         {std::tuple(0x20, 8u, 30), std::tuple(0x10, 4u, 45), std::tuple(0x00, 8u, 45), std::tuple(0x1F, 8u, 45)}) {
        JpegRawFormat changed = record(20, 720, kind);
        changed.quality = 45;
        const QzrRawHeader read = JpegParseRawQzrHeader(stream, &changed);
        EXPECT_EQ(std::tie(read.maskStart, read.quality), std::make_tuple(std::uint64_t{maskStart}, quality)) << kind;
    }
}

// A raw stream decodes alike under every kind of header that the record names: with the four bytes after the length
// kept but not read, and without them.
TEST(JpegQzr, EveryRawHeaderKindFindsTheCodedData)
{
    const Image image = Photograph(64, 48, 3);
    const Bytes stream = JpegBitmap(image).Encode(kFormatQzr, 6, kEncodeVideoStream);
    JpegRawFormat record{};
    ASSERT_EQ(JpegFillRawFormatRecord(record, 64, 48, 24, 6, kFormatQzr, 0), kOk);
    ASSERT_EQ(record.headerKind, 0x20);
    const auto decode = [&](const Bytes& bytes, int kind) {
        JpegRawFormat changed = record;
        changed.headerKind = static_cast<std::uint8_t>(kind);
        JpegBitmap bitmap(64, -48, 24);
        EXPECT_EQ(bitmap.Decode(bytes, 0, kFormatRawQzr, &changed), kSuccess) << kind;
        return bitmap.pixels;
    };
    const Bytes expected = decode(stream, 0x20);
    JpegBitmap shown(64, -48, 24);
    shown.pixels = expected;
    EXPECT_GE(Psnr(image, shown.ToImage()), 30);

    Bytes plain(stream.begin(), stream.begin() + 4);
    plain.insert(plain.end(), stream.begin() + 8, stream.end());
    const std::uint32_t length = static_cast<std::uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i)
        plain[i] = static_cast<std::uint8_t>(length >> (8 * i));
    EXPECT_EQ(decode(stream, 0x00), expected);
    EXPECT_EQ(decode(stream, 0x11), expected);
    EXPECT_EQ(decode(plain, 0x10), expected);
}

} // namespace
} // namespace vorn::jpeg
