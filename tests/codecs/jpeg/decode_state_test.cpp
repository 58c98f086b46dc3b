/*
 * Drives the JPEG decoder through its state object and checks what single settings, header reads
 * and marker searches do. A typical test allocates a state, resets it to defaults, sets the
 * dialect and flags, attaches the bytes and then begins the decode, and each of these steps relies
 * on the ones before it. Pixels are held against the bitmap entry point where the bytes must be
 * equal, and against another decoder by signal-to-noise ratio where rounding may differ.
 * Hand-patched streams exercise the header paths, and their offsets depend on the exact layout of
 * the segments they alter.
 */
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/marker_reader.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/platform/processor.h"
#include "codecs/jpeg/tables/builtin_tables.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

#include <functional>

namespace vorn::jpeg {
namespace {

using namespace test;

// Decodes the region of a stream through the frame driver, into a bitmap of the region's size.
int DecodeRegion(const Bytes& stream, const Rect& region, JpegBitmap& bitmap, std::uint32_t flags2 = 0)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    state->flags2 |= flags2;
    // A 12-bit sample can go out packed, at 12 bits a pixel, or in a 16-bit word of its own. The
    // flag must agree with the bitmap's depth, since the decoder is handed row pointers and not
    // the bitmap's header.
    if (bitmap.header.biBitCount == 16)
        state->flags |= kWordSamples;
    JpegAttachMemorySource(*state, stream);
    // The region is passed on unclipped and must be in place before the decode begins. The bitmap
    // belongs to the caller and has to hold the part of the region that lies inside the image.
    state->region = region;
    // A refusal at the start becomes the helper's result, so a test that expects an error code
    // sees it whichever of the two calls gave it.
    if (const int result = JpegDecodeBegin(*state); result != kOk)
        return result;
    return JpegDecodeImage(*state, bitmap.Rows());
}

// Decodes the whole stream through the frame driver, with the settings that `set` makes on the state.
int DecodeWith(const Bytes& stream, JpegBitmap& bitmap, const std::function<void(JpegState&)>& set)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    // The settings are applied after the defaults and the dialect, so they can override both, and
    // before the source is attached and the headers are read, so they are in force from the first
    // segment on.
    state->dialect = kDialectJpeg;
    set(*state);
    JpegAttachMemorySource(*state, stream);
    if (const int result = JpegDecodeBegin(*state); result != kOk)
        return result;
    return JpegDecodeImage(*state, bitmap.Rows());
}

// Decodes each stream whole and by region, and compares the region with the same rectangle cut
// from the whole. Both go through the same transforms, so the match must be exact also for the
// lossy streams.
TEST(JpegDecodeState, ARegionGivesThePixelsOfTheWholeDecodeInsideIt)
{
    // 75 x 41 is no multiple of an MCU: in 4:2:0 it takes 5 columns and 3 rows of 16 x 16, of
    // which the last column has 11 pixels and the last row 9. The regions that reach the right and
    // bottom edges thus end in partial MCUs.
    const Image colour = Photograph(75, 41, 3);
    const Image deep = Noise(75, 41, 1, 12);
    const struct {
        const char* what;
        Bytes stream;
        Image shape;
        int bitsPerPixel;
        std::uint32_t flags2;
    } kCases[] = {
        {"sequential", EncodeWithCjpeg(colour, "-sample 2x2"), colour, 24, 0},
        {"threaded", EncodeWithCjpeg(colour, "-sample 2x1 -restart 1"), colour, 24, kUseThreads},
        {"progressive", EncodeWithCjpeg(colour, "-progressive -sample 1x2"), colour, 24, 0},
        {"lossless packed", JpegBitmap(deep).Encode(10, kLosslessQuality), deep, 12, 0},
        {"lossless words", JpegBitmap(deep).Encode(10, kLosslessQuality), deep, 16, 0},
    };
    // The left edges are even because two packed 12-bit samples fill three bytes: column 10 starts
    // at bit 120, which is byte 15. The third region is 9 pixels of the last row, and the fourth
    // overhangs the image and is cut to 20..75 by 20..41.
    const Rect kRegions[] = {{10, 3, 37, 30}, {0, 0, 75, 41}, {66, 40, 75, 41}, {20, 20, 500, 500}};
    for (const auto& row : kCases) {
        JpegBitmap whole(75, -41, row.bitsPerPixel);
        ASSERT_EQ(whole.Decode(row.stream), kSuccess) << row.what;
        for (const Rect& wanted : kRegions) {
            const Rect region = Intersection(wanted, {0, 0, 75, 41});
            SCOPED_TRACE(testing::Message() << row.what << " from " << region.left << "," << region.top);
            // The fill differs from the zero-initialised look of a fresh buffer, so that a pixel
            // the region decode leaves unwritten is likely to show up in the comparison.
            JpegBitmap part(region.Width(), -region.Height(), row.bitsPerPixel, 0x5A);
            ASSERT_EQ(DecodeRegion(row.stream, wanted, part, row.flags2), kOk);
            EXPECT_EQ(part.ToImage(row.shape.bits), Crop(whole.ToImage(row.shape.bits), region));
        }
    }
}

TEST(JpegDecodeState, TheThreadedDecodeTracksTheRowsItFinishedOnlyWhenAsked)
{
    const Image colour = Photograph(75, 41, 3);
    const Bytes stream = EncodeWithCjpeg(colour, "-sample 2x2");
    // The tracker holds the whole image's rows also when they come tile by tile, a band at a time.
    const TiledStream tiled = EncodeTiled(colour, kSetYcc420, 32, 16, kDialectJpeg, 0);
    for (const bool track : {false, true}) {
        for (const bool tiles : {false, true}) {
            SCOPED_TRACE(tiles ? "tiles" : "one image");
            const std::unique_ptr<JpegState> state = JpegStateAlloc();
            JpegStateResetDefault(*state);
            state->dialect = kDialectJpeg;
            state->flags2 |= track ? kUseThreads | kTrackRegions : std::uint32_t{kUseThreads};
            if (tiles)
                AttachTiled(*state, tiled);
            JpegAttachMemorySource(*state, tiles ? tiled.bytes : stream);
            ASSERT_EQ(JpegDecodeBegin(*state), kOk);
            JpegBitmap bitmap(75, -41, 24);
            ASSERT_EQ(JpegDecodeImage(*state, bitmap.Rows()), kOk);
            JpegRegionTracker* tracker = state->decoder.regionTracker.get();
            // Asking is not enough: with fewer than two processors no tracker is made even when
            // the flags want one. On such a machine the checks of the rows below do not run.
            ASSERT_EQ(tracker != nullptr, track && JpegGetProcessorCount() >= 2);
            if (tracker != nullptr) {
                // Taking the rows uses them up: the first call returns all finished rows as one
                // rectangle, and the second finds nothing new.
                EXPECT_EQ(tracker->TakeRows(75), (Rect{0, 0, 75, 41}));
                EXPECT_EQ(tracker->TakeRows(75), std::nullopt);
            }
            // The teardown destroys the tracker, so the raw pointer taken above must not be used
            // from here on. The check reads the state's own member again.
            JpegStateTeardown(*state);
            EXPECT_EQ(state->decoder.regionTracker, nullptr);
        }
    }
}

TEST(JpegDecodeState, ARegionOutsideTheImageOrOffAByteIsRefused)
{
    const Image deep = Noise(40, 20, 1, 12);
    const Bytes stream = JpegBitmap(deep).Encode(10, kLosslessQuality);
    JpegBitmap bitmap(40, -20, 12);
    EXPECT_EQ(DecodeRegion(stream, {3, 0, 20, 20}, bitmap), kBadRegion); // 36 bits from the row's start
    // Column 2 is 24 bits from the row's start, which is 3 whole bytes, so the packed row can
    // begin there.
    EXPECT_EQ(DecodeRegion(stream, {2, 0, 20, 20}, bitmap), kOk);
    // A region that merely overhangs the image is clipped, but these two do not meet it at all:
    // left 40 equals the width and top 20 equals the height, and both bounds are exclusive.
    EXPECT_EQ(DecodeRegion(stream, {40, 0, 50, 20}, bitmap), kBadRegion);
    EXPECT_EQ(DecodeRegion(stream, {0, 20, 40, 30}, bitmap), kBadRegion);
}

TEST(JpegDecodeState, TheHeaderAloneGivesTheFrameAndTellsJpegLsApart)
{
    const Bytes stream = EncodeWithCjpeg(Photograph(75, 41, 3), "-sample 2x1 -progressive");
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    JpegAttachMemorySource(*state, stream);
    ASSERT_EQ(JpegReadHeaderOnly(*state), kOk);
    EXPECT_EQ(std::tie(state->width, state->height, state->componentCount), std::make_tuple(75, 41, 3));
    EXPECT_TRUE(state->Has(kProgressive));
    EXPECT_EQ(state->phase, Phase::Idle);

    // The segment procedure sees each segment up to the first scan, and its result ends the read.
    std::vector<int> seen;
    // The result of the procedure serves as the stop signal: kBadData stands for some error here,
    // and the read has to hand it back unchanged after the scan header, without going further.
    state->decoder.segmentProc = [&](int marker, ByteSpan) {
        seen.push_back(marker);
        return marker == kSos ? kBadData : kOk;
    };
    // The same state reads its header a second time with no new attach. The expected list starts
    // at the first segment after SOI, so the read must start over rather than go on from where the
    // first one stopped.
    EXPECT_EQ(JpegReadHeaderOnly(*state), kBadData);
    std::vector<int> expected;
    for (const Segment& segment : Segments(stream)) {
        // SOI is left out because the procedure is not called for it. The scan header is still
        // added before the loop ends, as the procedure sees it too.
        if (segment.marker != kSoi)
            expected.push_back(segment.marker);
        if (segment.marker == kSos)
            break;
    }
    EXPECT_EQ(seen, expected);
    state->decoder.segmentProc = nullptr;

    // A JPEG-LS frame header (ISO 14495-1, marker 0xF7) where a frame header is due: only the query tells it apart.
    // The headers skip it as a marker of no segment, and find nothing after it.
    const Bytes jpegLs = {0xFF, kSoi, 0xFF, kJpegLsFrame, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
    JpegAttachMemorySource(*state, jpegLs);
    EXPECT_EQ(JpegReadHeaderOnly(*state), kPrematureEnd);
    int queried = 0;
    EXPECT_EQ(JpegQueryHeader(*state, 0, jpegLs.size(), queried), kJpegLs);
    JpegBitmap bitmap(1, -1, 8);
    EXPECT_EQ(bitmap.Decode(jpegLs), kPrematureEnd);
}

// The query reads the headers at a position within a budget, and tells which tables and whether a scan came.
TEST(JpegDecodeState, TheQueryReadsTheHeadersWithinItsBudget)
{
    // Five bytes of filler put the image at position 5, so a query that ignored its start position
    // would fail. They also serve the case that starts at 0, where no marker stands.
    Bytes stream(5, 0x17);
    const Bytes image = EncodeWithCjpeg(Photograph(75, 41, 3), "-sample 2x1");
    stream.insert(stream.end(), image.begin(), image.end());
    const std::size_t scan = FindSegment(stream, kSos).position;
    const Bytes withoutTables = Without(Without(stream, kDht), kDqt);
    // The budget counts from the start position, while `scan` counts from the start of the stream,
    // hence the minus 5. Ten bytes into the 14-byte scan header the budget runs out, so the tables
    // are reported and the scan is not. The arithmetic frame is refused at its frame header, which
    // comes after DQT and before DHT, so DQT alone is seen.
    const struct {
        const char* what;
        const Bytes& bytes;
        std::uint64_t start;
        std::uint64_t budget;
        int result;
        int seen;
    } kCases[] = {
        {"the whole header", stream, 5, stream.size(), kOk, kQueriedDht | kQueriedDqt | kQueriedSos},
        {"no tables", withoutTables, 5, withoutTables.size(), kOk, kQueriedSos},
        {"a budget that ends in the scan header", stream, 5, scan + 10 - 5, kBadFormat, kQueriedDht | kQueriedDqt},
        {"a budget too small for a marker", stream, 5, 2, kOk, 0},
        {"not at a marker", stream, 0, stream.size(), kBadFormat, 0},
        {"an arithmetic frame", Patched(stream, FindSegment(stream, kSof0).position + 1, {kSof0 + 9}), 5, stream.size(),
         kBadFormat, kQueriedDqt},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        JpegAttachMemorySource(*state, row.bytes);
        // Starts at a value no case expects, so that a query which fails without writing its
        // answer is caught.
        int seen = -1;
        EXPECT_EQ(JpegQueryHeader(*state, row.start, row.budget, seen), row.result) << row.what;
        EXPECT_EQ(seen, row.seen) << row.what;
        // A result of kOk does not promise a frame: the budget of 2 bytes gives kOk with nothing
        // seen. The state's size is therefore checked just where a scan header was reached.
        if (row.result == kOk && (row.seen & kQueriedSos)) {
            EXPECT_EQ(std::tie(state->width, state->height, state->scan.scanCount), std::make_tuple(75, 41, 3));
        }
    }
    // A state with no source attached has nothing to read from, and the query says so instead of
    // reporting a bad format.
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    int seen = 0;
    EXPECT_EQ(JpegQueryHeader(*state, 0, 100, seen), kNoCallback);
}

// SOI is looked for ahead of the input or behind it, within the limit, and read.
TEST(JpegDecodeState, TheStartOfImageIsFoundAheadOrBehind)
{
    Bytes stream = {0x17, 0x17, 0x17};
    const Bytes image = EncodeWithCjpeg(Photograph(8, 8, 1), "-grayscale");
    stream.insert(stream.end(), image.begin(), image.end());
    // The limit has to exceed the distance by one in either direction, as it counts the starting
    // position too. SOI lies at 3, so from 0 a limit of 4 finds it and 3 does not; from 40 it is
    // 37 back, so -38 finds it and -37 does not. The expected first byte is compared with the byte
    // at the starting position, and -1 accepts any.
    const struct {
        const char* what;
        std::uint64_t from;
        int expectedFirst;
        std::int64_t limit;
        int result;
        std::uint64_t after; // where the input is left
    } kCases[] = {
        {"ahead", 0, -1, 4, kOk, 5},
        {"ahead, beyond the limit", 0, -1, 3, kBadFormat, 0},
        {"behind", 40, -1, -38, kOk, 5},
        {"behind, beyond the limit", 40, -1, -37, kBadFormat, 40},
        {"its first byte", 0, 0x17, 4, kOk, 5},
        {"another first byte", 0, 0xFF, 4, kBadFormat, 0},
        {"at it", 3, 0xFF, 1, kOk, 5},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        JpegAttachMemorySource(*state, stream);
        state->input.position = row.from;
        std::array<std::uint8_t, 2> bytes{};
        EXPECT_EQ(JpegFindStartOfImage(*state, row.expectedFirst, row.limit, &bytes), row.result) << row.what;
        // A search that succeeds leaves the input behind the two bytes of SOI, at 5. One that
        // fails puts it back where it started, so the caller can try something else.
        EXPECT_EQ(state->input.position, row.after) << row.what;
        if (row.result == kOk) {
            EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0xFF, kSoi})) << row.what;
        }
    }
}

// A marker is looked for ahead of the input, at its 0xFF, and not beyond the limit or the data.
TEST(JpegDecodeState, AMarkerIsFoundAheadWithinTheLimit)
{
    // The stuffed pair at 1 and the fill byte at 3 must both be passed over: the marker's own 0xFF
    // is at 4. Counted from 0 that takes a limit of 5 positions, and 4 ends just before it.
    const Bytes stream = {0x00, 0xFF, 0x00, 0xFF, 0xFF, kDqt, 0x01};
    const struct {
        const char* what;
        std::uint64_t from;
        std::uint64_t limit;
        int marker;
        int result;
        std::uint64_t after;
    } kCases[] = {
        {"ahead", 0, 5, kDqt, kOk, 4},
        {"beyond the limit", 0, 4, kDqt, kBadFormat, 0},
        {"at it", 4, 1, kDqt, kOk, 4},
        {"past the data", 5, 100, kDqt, kBadFormat, 5},
        {"another marker", 0, 100, kSos, kBadFormat, 0},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        JpegAttachMemorySource(*state, stream);
        state->input.position = row.from;
        EXPECT_EQ(JpegScanForMarker(*state, row.limit, row.marker), row.result) << row.what;
        EXPECT_EQ(state->input.position, row.after) << row.what;
    }
}

// Inside the data, segments are read by their marker: every one but SOS is to be followed by a marker.
TEST(JpegDecodeState, MarkersInsideTheDataTellWhetherASegmentFollows)
{
    // The answer is not simply whether T.81 gives the marker a length field: EOI has none and is
    // answered true, while DNL has one and is answered false.
    const struct {
        int marker;
        bool segment;
        bool lookahead;
    } kMarkers[] = {
        {kSof0, true, true},   {kDht, true, true},   {kSof15, true, true}, {kDqt, true, true},    {kDri, true, true},
        {kApp0, true, true},   {kApp15, true, true}, {kCom, true, true},   {kEoi, true, true},    {kSos, true, false},
        {kDnl, false, false},  {0xDE, false, false}, {0xDF, false, false}, {kRst0, false, false}, {kSoi, false, false},
        {kJpg0, false, false}, {0x01, false, false},
    };
    for (const auto& row : kMarkers) {
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // unset, also for markers without a segment.
        bool lookahead = !row.lookahead;
        EXPECT_EQ(JpegMarkerHasSegment(row.marker, lookahead), row.segment) << row.marker;
        EXPECT_EQ(lookahead, row.lookahead) << row.marker;
    }
}

TEST(JpegDecodeState, ApplicationSegmentsOfVideoStreamsAreRecognised)
{
    const Bytes image = EncodeWithCjpeg(Photograph(16, 16, 1), "-baseline");
    const auto withSegment = [&](Bytes segment) {
        // The segment comes in as its two marker bytes and the body. The length field counts
        // itself and the body, and it is as long as the marker, so the size before the insertion
        // is already right: the VJIF segment has 2 + 13 bytes and its length is 15.
        const std::size_t length = segment.size(); // the body and the length field
        segment.insert(segment.begin() + 2, {std::uint8_t(length >> 8), std::uint8_t(length)});
        segment.insert(segment.begin(), image.begin(), image.begin() + 2);
        segment.insert(segment.end(), image.begin() + 2, image.end());
        return segment;
    };
    Bytes vjif = {0xFF, kApp0, 'V', 'J', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 2};
    // After the tag come two big-endian values of four bytes: 0x100, which ends up as the field
    // size limit, and 0x200, which ends up as the field size. Cut to 10 bytes, the segment ends
    // with the tag, so it is still recognised but both sizes stay 0.
    Bytes mjpg = {0xFF, kApp1, 0, 0, 0, 0, 'm', 'j', 'p', 'g', 0, 0, 1, 0, 0, 0, 2, 0};
    mjpg.resize(mjpg.size() + 24);
    Bytes otherKind = vjif;
    // The kind is the last byte of the segment. Without that byte the kind cannot be read, and the
    // segment is not taken for VJIF.
    otherKind.back() = 1;
    const struct {
        const char* what;
        Bytes stream;
        std::uint32_t flags;
        std::uint32_t flags2;
        std::uint32_t fieldSize;
    } kCases[] = {
        {"VJIF of kind 2", withSegment(vjif), kVjif, 0, 0},
        {"VJIF of another kind", withSegment(otherKind), 0, 0, 0},
        {"VJIF too short for its kind", withSegment(Bytes(vjif.begin(), vjif.end() - 1)), 0, 0, 0},
        {"mjpg", withSegment(mjpg), 0, kMjpgSegment, 0x200},
        {"mjpg without its sizes", withSegment(Bytes(mjpg.begin(), mjpg.begin() + 10)), 0, kMjpgSegment, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        state->dialect = kDialectJpeg;
        JpegAttachMemorySource(*state, row.stream);
        ASSERT_EQ(JpegReadHeaderOnly(*state), kOk);
        EXPECT_EQ(state->flags & kVjif, row.flags);
        EXPECT_EQ(state->flags2 & kMjpgSegment, row.flags2);
        EXPECT_EQ(state->decoder.work.fieldSize, row.fieldSize);
        EXPECT_EQ(state->decoder.work.fieldSizeLimit, row.fieldSize == 0 ? 0 : 0x100u);
    }
}

// The interval is set on the state before the headers are read. The plain stream has no restart
// markers at all, and the marked one states its own interval of 2 rows of 5 MCUs, which is 10 and
// not 3. With the flag, both must decode as they do without the container's interval.
TEST(JpegDecodeState, AnIntervalFromTheContainerMayComeWithoutItsMarkers)
{
    const Image colour = Photograph(75, 41, 3);
    const Bytes plain = EncodeWithCjpeg(colour, "-sample 2x2");
    const Bytes marked = EncodeWithCjpeg(colour, "-sample 2x2 -restart 2");
    const auto decode = [&](const Bytes& stream, std::uint32_t flags2, Image& decoded) {
        JpegBitmap bitmap(75, -41, 24);
        const int result = DecodeWith(stream, bitmap, [&](JpegState& state) {
            state.flags2 |= flags2;
            state.restartInterval = 3; // what the container says
        });
        decoded = bitmap.ToImage();
        return result;
    };
    for (const Bytes* stream : {&plain, &marked}) {
        JpegBitmap whole(75, -41, 24);
        ASSERT_EQ(whole.Decode(*stream), kSuccess);
        Image decoded;
        EXPECT_EQ(decode(*stream, kRestartsMayBeMissing, decoded), kOk);
        EXPECT_EQ(decoded, whole.ToImage());
        // At a peak of 255, 44 dB is a mean squared error of about 2.6, or some 1.6 steps a
        // sample. That leaves room for different rounding in the transforms but not for a
        // misplaced or lost block.
        EXPECT_GE(Psnr(DecodeWithDjpeg(*stream), decoded), 44);
    }
    // Unexcused, markers that are due and absent lose the rest of the image.
    Image decoded;
    EXPECT_EQ(decode(plain, 0, decoded), kLostSync);
}

// Each processor level rounds in its own way, and each stays within the transforms' rounding of another decoder.
TEST(JpegDecodeState, EveryLevelDecodesCloseToAnotherDecoder)
{
    const Image colour = Photograph(75, 41, 3);
    const struct {
        const char* options;
        int bitsPerPixel;
    } kCases[] = {{"-sample 1x1", 24}, {"-sample 2x1", 24}, {"-sample 2x2", 24}, {"-grayscale", 8}};
    for (const auto& row : kCases) {
        const Bytes stream = EncodeWithCjpeg(colour, row.options);
        const Image expected = DecodeWithDjpeg(stream);
        for (const int level : {kLevelScalar, kLevelMmx, kLevelSse}) {
            SCOPED_TRACE(testing::Message() << row.options << ", " << row.bitsPerPixel << " bits at level " << level);
            JpegBitmap bitmap(75, -41, row.bitsPerPixel);
            ASSERT_EQ(DecodeWith(stream, bitmap, [level](JpegState& state) { state.simdLevel = level; }), kOk);
            EXPECT_GE(Psnr(expected, bitmap.ToImage()), 44);
        }
    }
}

TEST(JpegDecodeState, AChannelOrderPicksTheComponentsOfRedGreenAndBlue)
{
    const Image colour = Photograph(40, 24, 3);
    // Red, green and blue are stored as they are and at full resolution, so a change of order is a
    // plain exchange of channels, with no colour conversion or upsampling to blur the comparison.
    const Bytes stream = EncodeWithCjpeg(colour, "-rgb -sample 1x1");
    const Image plain = DecodeWithDjpeg(stream);
    const auto decode = [&](std::uint32_t flags, std::array<int, 3> order) {
        JpegBitmap bitmap(40, -24, 24);
        EXPECT_EQ(DecodeWith(stream, bitmap,
                             [&](JpegState& state) {
                                 state.flags |= flags;
                                 state.decoder.channelOrder = order;
                             }),
                  kOk);
        return bitmap.ToImage();
    };
    // The order {2, 1, 0} is its own inverse and could not tell a mapping from its reverse; {1, 2,
    // 0} can. One index out of range discards the whole order, not just that entry.
    const struct {
        std::uint32_t flags;
        std::array<int, 3> order;
        std::array<int, 3> expected; // the plain decode's channel that each channel shows
    } kCases[] = {
        {kNitf, {2, 1, 0}, {2, 1, 0}},
        {kNitf, {1, 2, 0}, {1, 2, 0}},
        {kNitf, {0, 1, 3}, {0, 1, 2}}, // no fourth component: the frame's own order
        {0, {2, 1, 0}, {0, 1, 2}},     // only the NITF mode takes an order
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.order[0] << row.order[1] << row.order[2] << " " << row.flags);
        const Image decoded = decode(row.flags, row.order);
        Image expected = plain;
        for (int y = 0; y < plain.height; ++y) {
            for (int x = 0; x < plain.width; ++x) {
                for (int c = 0; c < 3; ++c)
                    expected.At(x, y, c) = plain.At(x, y, row.expected[c]);
            }
        }
        EXPECT_GE(Psnr(expected, decoded), 44);
    }
}

TEST(JpegDecodeState, ANitfImageWithoutTablesTakesTheBuiltInOnes)
{
    const Image grey = Photograph(40, 24, 1);
    const Bytes stream = EncodeWithCjpeg(grey, "-baseline"); // with the Huffman tables of T.81, Annex K
    constexpr int kIndex = 3;
    // The length 67 is 2 bytes for itself, 1 for precision and table number, both zero here, and
    // 64 for the steps. The steps are appended as they come, so the built-in table must list them
    // in the zigzag order of a DQT segment.
    Bytes builtinDqt = {0xFF, kDqt, 0, 67, 0};
    for (const std::uint32_t step : JpegBuiltinQuantTable(kIndex))
        builtinDqt.push_back(static_cast<std::uint8_t>(step));
    const Image expected = DecodeWithDjpeg(Without(stream, kDqt, builtinDqt));

    const auto decode = [&](const Bytes& source, std::uint32_t flags, int index, Image* decoded = nullptr) {
        JpegBitmap bitmap(40, -24, 8);
        const int result = DecodeWith(source, bitmap, [&](JpegState& state) {
            state.flags |= flags;
            state.decoder.builtinQuantIndex = index;
        });
        if (decoded != nullptr)
            *decoded = bitmap.ToImage();
        return result;
    };
    const Bytes noQuant = Without(stream, kDqt);
    const Bytes noTables = Without(noQuant, kDht);
    // With only the quantization table gone the stream's own Huffman tables are used; with both
    // gone the built-in ones step in. The stream was coded with the standard tables, so both must
    // give the same picture.
    for (const Bytes* bare : {&noQuant, &noTables}) {
        Image decoded;
        ASSERT_EQ(decode(*bare, kNitf, kIndex, &decoded), kOk);
        EXPECT_GE(Psnr(expected, decoded), 44);
    }
    // Index 0 and index 6 select no table, so the image is refused rather than decoded with a
    // neighbouring one.
    EXPECT_EQ(decode(noQuant, kNitf, 0), kBadQuantTable);
    EXPECT_EQ(decode(noQuant, kNitf, 6), kBadQuantTable);
    EXPECT_EQ(decode(noQuant, 0, kIndex), kBadFormat);
    // Here both kinds of table are missing, yet the answer names the DC table and not the format
    // as above: the Huffman tables are checked before the quantization tables.
    EXPECT_EQ(decode(noTables, 0, kIndex), kBadDcTable);
    // The built-in tables are for grey images alone.
    EXPECT_EQ(decode(Without(EncodeWithCjpeg(Photograph(40, 24, 3), "-baseline"), kDqt), kNitf, kIndex),
              kBadQuantTable);
}

TEST(JpegDecodeState, TheMatrixColourModeDecodesWhatItEncodes)
{
    const Image image = Photograph(48, 32, 3);
    const JpegBitmap source(image);
    const std::unique_ptr<JpegState> encoder = EncodingState(kSetYcc422, kDialectJpeg, image.width, image.height, 6);
    encoder->flags |= kMatrixColour;
    Bytes stream;
    ASSERT_EQ(EncodeRows(*encoder, source.Rows(), 1 << 16, stream), kOk);

    const auto decode = [&](bool matrix) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        JpegStateResetDefault(*state);
        state->dialect = kDialectJpeg;
        if (matrix)
            state->flags |= kMatrixColour;
        JpegAttachMemorySource(*state, stream);
        JpegBitmap bitmap(image.width, -image.height, 24);
        EXPECT_EQ(JpegDecodeBegin(*state), kOk);
        EXPECT_EQ(JpegDecodeImage(*state, bitmap.Rows()), kOk);
        return bitmap.ToImage();
    };
    // The decoder has to be given the same flag as the encoder, since the stream alone does not
    // make it choose the matching conversion. The second check proves that the flag matters: below
    // 30 dB the mean squared error is over 65, against at most about 21 at 35 dB.
    EXPECT_GE(Psnr(image, decode(true)), 35);
    EXPECT_LT(Psnr(image, decode(false)), 30);
}

// Four bytes a pixel give the inks C, M, Y, K, however the stream holds them; laid over white they show the colours
// that another decoder shows. Three bytes a pixel show what is left of white once each ink and the black are taken
// off it.
TEST(JpegDecodeState, FourComponentImagesGiveTheirInksInFourBytes)
{
    constexpr int kWhite = 255;
    const Image photograph = Photograph(64, 48, 3);
    Image inks(photograph.width, photograph.height, 4);
    JpegBitmap source(inks.width, -inks.height, 32);
    for (int y = 0; y < inks.height; ++y) {
        for (int x = 0; x < inks.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The black ramp peaks at (63 + 47) * 2 = 220, so it stays within a byte.
                inks.At(x, y, c) = c < 3 ? photograph.At(x, y, c) : (x + y) * 2;
                source.Rows()[y][4 * x + c] = static_cast<std::uint8_t>(inks.At(x, y, c));
            }
        }
    }
    for (const Flag2 kind : {kCmyk, kYcck}) {
        const std::unique_ptr<JpegState> encoder =
            EncodingState(kSetGeneral4, kDialectJpeg, inks.width, inks.height, 6);
        encoder->flags2 |= kind;
        encoder->keepFourBytes = true;
        Bytes stream;
        ASSERT_EQ(EncodeRows(*encoder, source.Rows(), 1 << 16, stream), kOk);

        JpegBitmap decoded(inks.width, -inks.height, 32);
        ASSERT_EQ(DecodeWith(stream, decoded, [](JpegState& state) { state.cmykOutput = true; }), kOk) << kind;
        Image decodedInks(inks.width, inks.height, 4);
        Image shown(inks.width, inks.height, 3);
        for (int y = 0; y < inks.height; ++y) {
            for (int x = 0; x < inks.width; ++x) {
                const std::uint8_t* ink = decoded.Rows()[y] + 4 * x;
                for (int c = 0; c < 4; ++c)
                    decodedInks.At(x, y, c) = ink[c];
                // Each ink dims the white that the black lets through, rounded to nearest: with
                // ink 55 and black 51 this is (200 * 204 + 127) / 255 = 160.
                for (int c = 0; c < 3; ++c)
                    shown.At(x, y, c) =
                        static_cast<std::uint16_t>(((kWhite - ink[c]) * (kWhite - ink[3]) + kWhite / 2) / kWhite);
            }
        }
        EXPECT_GE(Psnr(inks, decodedInks), 40) << kind;
        EXPECT_GE(Psnr(DecodeWithFfmpeg(stream, photograph), shown), 40) << kind;

        JpegBitmap colours(inks.width, -inks.height, 24);
        ASSERT_EQ(DecodeWith(stream, colours, [](JpegState&) {}), kOk) << kind;
        int mismatches = 0;
        for (int y = 0; y < inks.height; ++y) {
            for (int x = 0; x < inks.width; ++x) {
                const std::uint8_t* ink = decoded.Rows()[y] + 4 * x;
                // The bitmap stores blue first while the inks start with cyan, so byte c pairs
                // with ink 2 - c. Here ink and black are subtracted, not multiplied: ink 55 and
                // black 51 give 149, and ink 200 with black 100 stops at 0. Both decodes read the
                // same stream, so the match is exact.
                for (int c = 0; c < 3; ++c)
                    mismatches += colours.Rows()[y][3 * x + c] != std::max(kWhite - ink[3] - ink[2 - c], 0);
            }
        }
        EXPECT_EQ(mismatches, 0) << kind;
    }
}

// What a file says of itself beside its picture reaches the caller: that it holds a thumbnail, the thumbnail block
// of a QZR file through the segment procedure, and the colour interpretation that the file or its maker records.
TEST(JpegDecodeState, ThumbnailsAndColourCodesReachTheCaller)
{
    const Image image = Photograph(32, 16, 3);
    const Bytes qzr = JpegBitmap(image).Encode(kFormatQzr, 40);
    const Bytes jpeg = JpegBitmap(image).Encode(kFormatJpeg422, 40);
    const Bytes thumbnail = {2, 1, 24, 1, 2, 3, 4, 5, 6};

    Bytes qzrThumbnail = qzr;
    constexpr std::size_t kQzrHeaderBytes = 46;
    qzrThumbnail[5] = 0x10;                                          // a thumbnail follows
    qzrThumbnail[12] = 6;                                            // the colour interpretation
    // The thumbnail goes in right behind the 46 header bytes and pushes the data back by its 9
    // bytes. The stored offset has to grow by as much, or the decoder would start inside the
    // thumbnail.
    qzrThumbnail[34] += static_cast<std::uint8_t>(thumbnail.size()); // where the masked data starts
    qzrThumbnail.insert(qzrThumbnail.begin() + kQzrHeaderBytes, thumbnail.begin(), thumbnail.end());

    const Segment jfif = FindSegment(jpeg, kApp0);
    const Bytes pixel = {1, 2, 3};
    Bytes jfifThumbnail = jpeg;
    // The JFIF body begins 4 bytes after the marker's position, behind the marker and the length
    // field. Its bytes 12 and 13 are the thumbnail's width and height, and one pixel of three
    // bytes follows the body, so the length grows by 3 as well.
    jfifThumbnail.at(jfif.position + 3) += static_cast<std::uint8_t>(pixel.size());
    jfifThumbnail.at(jfif.position + 4 + 12) = 1; // a thumbnail of 1 x 1
    jfifThumbnail.at(jfif.position + 4 + 13) = 1;
    jfifThumbnail.insert(jfifThumbnail.begin() + std::ptrdiff_t(jfif.position + 4 + jfif.body.size()), pixel.begin(),
                         pixel.end());

    Bytes makerComment(jpeg.begin(), jpeg.begin() + 2);
    // The explicit count of 23 is needed because the length field holds a zero byte, at which a
    // plain C string would end. The length 0x16 is 22: 2 for itself, 19 characters and the closing
    // zero that is appended below.
    const Bytes comment = TextBytes(std::string("\xFF\xFE\x00\x16Vornware Inc. V1.00", 23));
    makerComment.insert(makerComment.end(), comment.begin(), comment.end());
    makerComment.push_back(0);
    makerComment.insert(makerComment.end(), jpeg.begin() + 2, jpeg.end());

    const struct {
        const char* what;
        const Bytes& stream;
        const Bytes& plain;
        bool hasThumbnail;
        Bytes handedOver;
        int colourCode;
    } kCases[] = {
        {"a QZR file", qzr, qzr, false, {}, 1},
        {"a QZR file with a thumbnail", qzrThumbnail, qzr, true, thumbnail, 6},
        {"a JFIF thumbnail", jfifThumbnail, jpeg, true, {}, 1},
        {"the maker's comment", makerComment, jpeg, false, {}, 4},
    };
    for (const auto& row : kCases) {
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        ASSERT_EQ(JpegOpenMemorySource(*state, row.stream), kOk) << row.what;
        Bytes handedOver;
        state->decoder.segmentProc = [&](int marker, ByteSpan body) {
            // The procedure is called for other segments too, so it picks the thumbnail by its
            // marker and returns kOk for the rest; another result would end the header read. The
            // JFIF thumbnail sets the flag but does not arrive under this marker.
            if (marker == kQzrThumbnailSegment)
                handedOver.assign(body.begin(), body.end());
            return kOk;
        };
        ASSERT_EQ(JpegDecodeBegin(*state), kOk) << row.what;
        EXPECT_EQ(state->Has(kHasThumbnail), row.hasThumbnail) << row.what;
        EXPECT_EQ(handedOver, row.handedOver) << row.what;
        EXPECT_EQ(state->decoder.colourCode, row.colourCode) << row.what;
        JpegBitmap bitmap(image.width, -image.height, 24);
        ASSERT_EQ(JpegDecodeImage(*state, bitmap.Rows()), kOk) << row.what;
        // The additions must not touch the picture: each stream decodes to the same bytes as the
        // one it was made from.
        JpegBitmap plain(image.width, -image.height, 24);
        ASSERT_EQ(plain.Decode(row.plain), kSuccess);
        EXPECT_EQ(bitmap.pixels, plain.pixels) << row.what;
    }
}

// A state at the start of the first scan of `stream`, with its tables installed.
std::unique_ptr<JpegState> AtFirstScan(const Bytes& stream)
{
    std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    JpegAttachMemorySource(*state, stream);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_EQ(JpegDecodeBegin(*state), kOk);
    JpegStartScan(*state);
    return state;
}

// The row decoder of one-component scans without restarts gives the frame driver's rows for every predictor, and its
// run of differences ends where the scan's data does, also when asked for more.
TEST(JpegDecodeState, FastLosslessRowsMatchTheFrameDriver)
{
    const Image image = Noise(37, 23, 1);
    for (int predictor = 1; predictor <= 7; ++predictor) {
        SCOPED_TRACE(testing::Message() << "predictor " << predictor);
        const Bytes stream = EncodeWithDcmtk(image, "+el +sv " + std::to_string(predictor));
        JpegBitmap expected(image);
        ASSERT_EQ(expected.Decode(stream), kSuccess);
        const std::unique_ptr<JpegState> state = AtFirstScan(stream);
        JpegBitmap rows(image);
        // The bitmap was built from the image and already holds the right pixels. The coding is
        // lossless, so without this clearing the comparison would pass even if no row were
        // decoded.
        std::ranges::fill(rows.pixels, 0);
        for (std::uint8_t* row : rows.Rows())
            JpegLosslessDecodeRowFast(*state, row);
        EXPECT_EQ(rows.pixels, expected.pixels);
        EXPECT_FALSE(state->decoder.work.truncated);

        // The state above has used up its scan, so the run needs a fresh one placed at the first
        // difference.
        const std::unique_ptr<JpegState> again = AtFirstScan(stream);
        const int samples = image.width * image.height;
        // Room for 9 differences more than the 37 * 23 = 851 the scan holds. The count goes in as
        // 860, the number wanted, and comes back as 851, the number decoded.
        std::vector<std::int32_t> differences(samples + 9);
        int count = std::ssize(differences);
        JpegLosslessDecodeRun(*again, differences.data(), count, again->installed.dc.Decoder(0));
        EXPECT_EQ(count, samples);
    }
}

} // namespace
} // namespace vorn::jpeg
