#include "codecs/jpeg/decoder/marker_reader.h"
#include "codecs/jpeg/tables/builtin_tables.h"

#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/tile_decoder.h"
#include "codecs/jpeg/io/record_reader.h"

#include <utility>

namespace vorn::jpeg {
namespace {

constexpr std::size_t kMaxFrameBody = 6 + 3 * kMaxComponents;
constexpr std::size_t kMaxScanBody = 4 + 2 * kMaxComponents;
constexpr int kMaxStatedPrecision = 16;
constexpr std::size_t kMaxQuantBody = 4 * (1 + 2 * kBlockSize);
constexpr int kMaxPointTransform = 13;
constexpr int kLosslessPredictors = 7;
constexpr int kTableSegmentsOfTileIndex = 4;

constexpr std::string_view kMakerText = "Vornware Inc. V1.00";
constexpr std::array<std::uint8_t, kMakerText.size() + 1> kMakerComment = [] {
    std::array<std::uint8_t, kMakerText.size() + 1> bytes{};
    std::ranges::copy(kMakerText, bytes.begin());
    return bytes;
}();
constexpr int kMakerColourCode = 4;

enum FieldPolarity : int {
    kNotInterlaced = 0,
    kOddField = 1,
    kEvenField = 2,
};

// An OLE compound document may hold a JPEG thumbnail near its start, which is not the document's picture.
bool IsCompoundDocument(JpegInput& input)
{
    constexpr std::array<int, 4> kMagic = {0xD0, 0xCF, 0x11, 0xE0};
    for (std::size_t i = 0; i < kMagic.size(); ++i) {
        if (JpegInputPeek(input, static_cast<int>(i)) != kMagic[i])
            return false;
    }
    return true;
}

// A stream of a capture card that begins with this byte has its mark in the third.
constexpr int kCaptureCardFirst = 0x18;
constexpr int kCaptureCardThird = 0x9C;

// The start of the headers: SOI where the stream does not begin with it, garbage that a capture card puts before it
// skipped, but not the header of a document that holds a JPEG thumbnail.
void FindHeaders(JpegState& state)
{
    JpegInput& input = state.input;
    Require(!IsCompoundDocument(input), kBadFormat);
    Require(JpegInputPeek(input) != kCaptureCardFirst || JpegInputPeek(input, 2) == kCaptureCardThird, kBadFormat);
    // Some writers leave out SOI and begin with their comment, or with the scan.
    const int second = JpegInputPeek(input, 1);
    if (JpegInputPeek(input) == kMarkerPrefix && (second == kCom || second == kSos))
        return;
    Check(JpegFindStartOfImage(state, -1, std::int64_t(state.decoder.work.headerSearchLimit), nullptr));
}

ByteSpan JpegReadSegmentBody(JpegInput& input)
{
    const ByteSpan length = JpegInputReadBytes(input, 2, kTruncatedSegment);
    const int size = length[0] << 8 | length[1];
    Require(size >= 2, kBadFormat);
    return JpegInputReadBytes(input, size - 2, kTruncatedSegment);
}

int ComponentIndex(const JpegState& state, int id)
{
    for (int c = 0; c < state.componentCount; ++c) {
        if (state.componentId[c] == id)
            return c;
    }
    Fail(kBadFormat);
}

struct FrameLayout {
    int precision;
    int componentCount;
    PerComponent<int> componentId;
    PerComponent<int> hSamp;
    PerComponent<int> vSamp;
    bool operator==(const FrameLayout&) const = default;
};

// T.81 allows DCT samples of 8 and 12 bits only. Writers that state another precision mean 8 when they state 13 to
// 16, and 12 below that; above 16 they mean nothing that can be decoded.
int DctPrecision(int stated)
{
    Require(stated <= kMaxStatedPrecision, kBadFormat);
    return stated == 8 || stated > 12 ? 8 : 12;
}

// Lossless samples are held in the smallest of 8, 12 and 16 bits that takes them.
int LosslessContainer(int stated)
{
    return stated <= 8 ? 8 : stated <= 12 ? 12 : 16;
}

FrameLayout LayoutOf(const JpegState& state)
{
    return {state.codingPrecision, state.componentCount, state.componentId, state.hSamp, state.vSamp};
}

void JpegParseFrameHeader(JpegState& state, ByteSpan body)
{
    DecoderWork& work = state.decoder.work;
    // Only the tiles of a tiled image are frames that follow the first, and they must be laid out like it.
    const bool following = work.frameSeen;
    Require(!following || JpegIsTiled(state), kFrameMismatch);
    const FrameLayout first = LayoutOf(state);
    Require(body.size() <= kMaxFrameBody, kBadFormat);
    RecordReader frame(body);
    const int precision = frame.Byte();
    const int height = frame.Big16();
    const int width = frame.Big16();
    if (JpegIsTiled(state)) {
        JpegSetFrameSize(state, width, height, following);
    } else {
        state.height = height;
        state.width = width;
    }
    // The body may run on past its components, up to its longest; the reader refuses one that ends in them.
    state.componentCount = frame.Byte();
    Require(state.componentCount == 1 || state.componentCount == 3 || state.componentCount == 4, kBadFormat);
    if (state.Has(kLossless))
        Require(precision >= 2 && precision <= 16, kBadFormat);
    Require(state.width > 0, kBadImageSize); // a height of 0 comes in a DNL segment after the first scan
    state.codingPrecision = precision;
    state.precision = state.Has(kLossless) ? LosslessContainer(precision) : DctPrecision(precision);

    for (int c = 0; c < state.componentCount; ++c) {
        state.componentId[c] = frame.Byte();
        const auto [h, v] = frame.Nibbles();
        state.hSamp[c] = h;
        state.vSamp[c] = v;
        work.tables.quantTableOf[c] = frame.Byte();
        Require(work.tables.quantTableOf[c] <= kMaxTableId, kBadFormat);
    }
    for (int c = state.componentCount; c < kMaxComponents; ++c)
        state.hSamp[c] = state.vSamp[c] = 0;
    if (state.componentCount == 1)
        state.hSamp[0] = state.vSamp[0] = 1;
    JpegMcuSize(state); // refuses factors that make no MCU

    const bool rgbIds = state.componentCount == 3 && state.componentId[0] == 'R' && state.componentId[1] == 'G' &&
                        state.componentId[2] == 'B';
    if (rgbIds || (state.componentCount == 3 && work.adobeTransform == 0))
        state.flags |= kStoredAsRgb;
    if (state.componentCount != 4)
        state.flags &= ~kAdobeSegment;
    Require(!following || LayoutOf(state) == first, kFrameMismatch);
    work.frameSeen = true;
}

// Decides whether the image is shown as it stands when the scan just begun ends, by the caller's policy in
// `progressiveDisplay`: -2 after every scan, -1 after the first scans of the DC and of the first component's AC, and n
// of 2 or more after each of the next n - 1 scans. The last scan needs no showing: the final output follows it.
void JpegTrackScanProgress(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    work.showScan = false;
    if (!state.Has(kProgressive) || state.Has(kLossless))
        return;
    const Scan& scan = state.scan;
    for (const int c : scan.Components())
        std::fill(work.coefProgress[c].begin() + scan.ss, work.coefProgress[c].begin() + scan.se + 1, scan.al + 1);
    constexpr std::uint8_t kFinal = 1;
    const bool allFinal =
        std::all_of(work.coefProgress.begin(), work.coefProgress.begin() + state.componentCount,
                    [&](const auto& progress) { return std::ranges::count(progress, kFinal) == kBlockSize; });
    if (allFinal)
        return;
    constexpr int kEveryScan = -2;
    constexpr int kFirstScans = -1;
    int& policy = state.progressiveDisplay;
    if (policy == kFirstScans && state.Has(kSequentialScans))
        policy = kEveryScan;
    if (policy == kEveryScan)
        work.showScan = true;
    else if (policy == kFirstScans)
        work.showScan = scan.ah == 0 && (scan.ss == 0 || scan.scanComp[0] == 0);
    else if (policy >= 2) {
        work.showScan = true;
        --policy;
    } else
        policy = 1; // 0 means the same as 1: nothing is shown before the end
}

void JpegParseScanHeader(JpegState& state, ByteSpan body)
{
    DecoderWork& work = state.decoder.work;
    Require(work.frameSeen, kBadFormat);
    Require(body.size() <= kMaxScanBody, kBadFormat);
    RecordReader header(body);
    Scan scan;
    scan.scanCount = header.Byte();
    Require(scan.scanCount >= 1 && scan.scanCount <= state.componentCount, kBadFormat);
    for (int i = 0; i < scan.scanCount; ++i) {
        const int c = ComponentIndex(state, header.Byte());
        Require(i == 0 || c > scan.scanComp[i - 1], kBadFormat); // frame order, each once
        scan.scanComp[i] = c;
        const auto [dc, ac] = header.Nibbles();
        Require(dc <= kMaxTableId && ac <= kMaxTableId, kBadFormat);
        work.tables.dcTableOf[c] = dc;
        work.tables.acTableOf[c] = ac;
    }
    scan.ss = header.Byte();
    scan.se = header.Byte();
    const auto [ah, al] = header.Nibbles();
    scan.ah = ah;
    scan.al = al;

    if (state.Has(kLossless)) {
        Require(scan.ss >= 1 && scan.ss <= kLosslessPredictors && al < state.codingPrecision, kBadFormat);
        scan.se = scan.ah = 0;
    } else if (state.Has(kProgressive) && !state.Has(kSequentialScans)) {
        const bool dcScan = scan.ss == 0;
        Require(scan.se <= kLastCoefficient && scan.ss <= scan.se, kBadFormat);
        Require(dcScan ? scan.se == 0 : scan.scanCount == 1, kBadFormat);
        Require(ah <= kMaxPointTransform && al <= kMaxPointTransform, kBadFormat);
        Require(ah == 0 || ah == al + 1, kBadFormat);
    } else {
        scan.ss = scan.ah = scan.al = 0;
        scan.se = kLastCoefficient;
        // Scans of fewer components than the frame are decoded through the coefficient store.
        if (scan.scanCount < state.componentCount) {
            Require(state.phase != Phase::Decoding || state.Has(kProgressive), kBadComponentCount);
            state.flags |= kProgressive | kSequentialScans;
        }
    }
    state.scan = scan;
    JpegTrackScanProgress(state);
}

void JpegParseQuantTables(DecoderWork& work, ByteSpan body)
{
    Require(body.size() <= kMaxQuantBody, kBadQuantTable);
    RecordReader tables(body, kBadQuantTable);
    while (tables.Left() > 0) {
        const auto [wide, id] = tables.Nibbles();
        Require(id <= kMaxTableId, kBadQuantTable);
        QuantTable& table = work.tables.quant[id];
        for (std::uint32_t& step : table)
            step = wide ? tables.Big16() : tables.Byte();
        // A step of zero would leave its coefficient out; one keeps what the encoder sent.
        std::ranges::replace(table, 0u, 1u);
        work.tables.quantDefined[id] = true;
    }
    work.quantSeen = true;
}

// Writers differ in the case of the tag.
bool IsAdobeTag(ByteSpan tag)
{
    constexpr std::string_view kTag = "adobe";
    constexpr std::uint8_t kLowerCase = 0x20;
    return std::ranges::equal(tag, kTag, [](std::uint8_t byte, char letter) { return (byte | kLowerCase) == letter; });
}

// The APP0 segments of JFIF and its extension (T.871), of AVI's Motion JPEG fields, and of VJIF.
void JpegParseApp0(JpegState& state, ByteSpan body)
{
    DecoderWork& work = state.decoder.work;
    RecordReader segment(body);
    if (segment.Accept(std::string_view("AVI1", 4))) {
        const int polarity = segment.Left() > 0 ? segment.Byte() : kNotInterlaced;
        state.flags |= kVideoStream;
        if (polarity == kOddField || polarity == '1')
            state.flags |= kFirstField;
        else if (polarity == kEvenField || polarity == '2')
            state.flags |= kSecondField;
        // The field's size and the bytes to test readable, big-endian at bytes 6 and 10. A writer of this segment
        // puts text at byte 10, and its own size, little-endian, at byte 6, which holds only for a first field.
        constexpr std::size_t kSizesEnd = 14;
        constexpr std::string_view kTextForSizes = "96 A";
        work.fieldSize = work.fieldSizeLimit = 0;
        if (body.size() >= kSizesEnd) {
            segment.Take(1);
            work.fieldSize = segment.Big32();
            work.fieldSizeLimit = segment.Big32();
            if (std::ranges::equal(body.subspan(10, 4), kTextForSizes,
                                   [](std::uint8_t byte, char letter) { return byte == std::uint8_t(letter); })) {
                const std::uint32_t size = RecordReader(body.subspan(6)).Little32();
                work.fieldSize = work.fieldSizeLimit = state.Has(kFirstField) ? size : 0;
            }
        }
    } else if (segment.Accept(std::string_view("JFIF\0", 5)) && segment.Left() >= 7) {
        state.flags2 |= kJfifSegment;
        segment.Take(2);
        const int units = segment.Byte();
        const int x = segment.Big16();
        const int y = segment.Big16();
        if (state.xDensity == 0 && state.yDensity == 0) {
            state.densityUnits = units;
            state.xDensity = x;
            state.yDensity = y;
        }
        if (segment.Left() >= 2 && segment.Byte() != 0 && segment.Byte() != 0)
            state.flags |= kHasThumbnail;
    } else if (state.Has(kJfifSegment) && segment.Accept(std::string_view("JFXX\0", 5)) && segment.Left() >= 1) {
        // T.871: extension 0x10 holds a JPEG thumbnail; 0x11 and 0x13 give the thumbnail's size first.
        constexpr int kJpegThumbnail = 0x10;
        const int extension = segment.Byte();
        const bool sized = segment.Left() >= 2 && segment.Byte() != 0 && segment.Byte() != 0;
        if (extension == kJpegThumbnail || sized)
            state.flags |= kHasThumbnail;
    } else if (segment.Accept(std::string_view("VJIF", 4))) {
        // The kind byte sits at offset 12 of the segment; a shorter segment has none.
        constexpr std::size_t kKindOffset = 12;
        constexpr int kKindMarked = 2;
        if (body.size() > kKindOffset && body[kKindOffset] == kKindMarked)
            state.flags |= kVjif;
    }
}

void JpegParseAppSegment(JpegState& state, int marker, ByteSpan body)
{
    DecoderWork& work = state.decoder.work;
    RecordReader segment(body);
    if (marker == kApp0) {
        JpegParseApp0(state, body);
    } else if (marker == kApp1 && segment.Left() >= 8 && std::equal(body.begin() + 4, body.begin() + 8, "mjpg")) {
        // After the tag: the field's size and the size that it is padded to, which is where the next field starts.
        constexpr std::size_t kSizesOffset = 8;
        constexpr std::size_t kSizesTableBytes = 32;
        state.flags2 |= kMjpgSegment;
        if (!state.decoder.segmentProc && body.size() >= kSizesOffset + kSizesTableBytes) {
            segment.Take(kSizesOffset);
            work.fieldSizeLimit = segment.Big32();
            work.fieldSize = segment.Big32();
        }
    } else if (marker == kApp14 && !state.Has(kIgnoreAdobe) && body.size() >= 12 && IsAdobeTag(body.first(5))) {
        state.flags |= kAdobeSegment;
        work.adobeTransform = body[11];
    }
}

// T.81, B.2.5: the height that the frame header left out follows the first scan. The input comes back to the
// scan's data.
void JpegFindDnlHeight(JpegState& state)
{
    JpegInput& input = state.input;
    const std::uint64_t scanData = input.position;
    for (int byte = JpegInputByte(input);; byte = JpegInputByte(input)) {
        Require(byte != kNoByte, kNoData);
        if (byte != kMarkerPrefix)
            continue;
        const int marker = JpegInputPeek(input);
        if (marker == kStuffedZero || marker == kMarkerPrefix || IsRestart(marker) || marker == kSoi ||
            marker == kEoi || marker == kNoByte)
            continue;
        JpegInputSeek(input, 1);
        const ByteSpan body = JpegInputReadBytes(input, 2, kNoData);
        const int length = body[0] << 8 | body[1];
        Require(length >= 2, kBadData);
        if (marker != kDnl) {
            JpegInputSeek(input, length - 2);
            continue;
        }
        Require(length == 4, kBadData);
        const ByteSpan lines = JpegInputReadBytes(input, 2, kNoData);
        state.height = lines[0] << 8 | lines[1];
        break;
    }
    input.position = scanData;
    Require(state.height > 0, kBadImageSize);
}

void ParseRestartInterval(JpegState& state, ByteSpan body)
{
    Require(body.size() == 2, kBadFormat);
    state.restartInterval = body[0] << 8 | body[1];
    state.decoder.work.activeRestartInterval = state.restartInterval;
    state.flags2 &= ~kRestartsMayBeMissing; // the stream's own interval comes with its markers
}

// Steps to the next 0xFF that a frame or segment marker code follows, within the search limit of the headers.
int JpegSeekNextMarker(JpegState& state)
{
    JpegInput& input = state.input;
    for (std::size_t skipped = 0; skipped < state.decoder.work.headerSearchLimit; ++skipped) {
        const int byte = JpegInputByte(input);
        if (byte == kNoByte)
            return kNoByte;
        const int code = JpegInputPeek(input);
        if (byte == kMarkerPrefix && code >= kSof0 && code < kMarkerPrefix) {
            JpegInputSeek(input, 1);
            return code;
        }
    }
    return kNoByte;
}

// The next marker of the headers: after the kinds that writers are known to follow with stray bytes, the bytes up to
// the next marker are skipped; elsewhere only zero bytes are.
int NextHeaderMarker(JpegState& state, bool resync)
{
    if (resync)
        return JpegSeekNextMarker(state);
    JpegInput& input = state.input;
    while (JpegInputPeek(input) == 0)
        JpegInputSeek(input, 1);
    return JpegReadMarkerCode(input);
}

// T.81, B.2.5: the number of lines, which may also come among the headers. Once the decode has begun, the bands and a
// progressive image's store are laid out for the height it began with, so a DNL among the headers of a later scan
// leaves the height alone: taken, it would have the output pass write more or fewer rows than the caller's bitmap and
// the store hold.
void JpegParseNumberOfLines(JpegState& state, ByteSpan body)
{
    const int lines = RecordReader(body).Big16();
    if (state.phase == Phase::Idle)
        state.height = state.frameHeight = lines;
}

void JpegParseComment(JpegState& state, ByteSpan body)
{
    // Some capture cards say so when the image is the second field of the frame.
    if (body.size() >= 5 && std::equal(body.begin(), body.begin() + 4, "AVID"))
        state.flags2 |= kSecondFieldFirst;
    // A container's table segments say so; the container's first tile follows them.
    if (body.size() == 6 && std::equal(body.begin(), body.begin() + 4, "WANG"))
        state.decoder.work.tileIndexCountdown = kTableSegmentsOfTileIndex;
    // The maker's own encoder names itself, and so the colour interpretation that it codes.
    if (std::ranges::equal(body, kMakerComment))
        state.decoder.colourCode = kMakerColourCode;
}

// What the headers do with each kind of marker (T.81, Table B.1). Markers without a segment have no parser.
struct SegmentKind {
    int first; // of the marker codes
    int last;
    void (*parse)(JpegState&, int marker, ByteSpan body);
    bool resyncAfter; // the bytes up to the next marker are skipped
};

constexpr SegmentKind kSegmentKinds[] = {
    {kSof0, kSof3,
     [](JpegState& state, int marker, ByteSpan body) {
         if (marker == kSof2)
             state.flags |= kProgressive;
         if (marker == kSof3)
             state.flags |= kLossless;
         JpegParseFrameHeader(state, body);
     },
     true},
    {kDht, kDht,
     [](JpegState& state, int, ByteSpan body) {
         const std::size_t taken = JpegParseHuffmanTables(state.decoder.work, body);
         JpegInputSeek(state.input, std::int64_t(taken) - std::ssize(body));
     },
     true},
    {kDqt, kDqt, [](JpegState& state, int, ByteSpan body) { JpegParseQuantTables(state.decoder.work, body); }, false},
    {kDri, kDri, [](JpegState& state, int, ByteSpan body) { ParseRestartInterval(state, body); }, false},
    {kDnl, kDnl, [](JpegState& state, int, ByteSpan body) { JpegParseNumberOfLines(state, body); }, false},
    {kSos, kSos, [](JpegState& state, int, ByteSpan body) { JpegParseScanHeader(state, body); }, false},
    {kCom, kCom, [](JpegState& state, int, ByteSpan body) { JpegParseComment(state, body); }, false},
    // After an application segment the markers are searched further: its writers get its length wrong.
    {kApp0, kApp15,
     [](JpegState& state, int marker, ByteSpan body) {
         JpegParseAppSegment(state, marker, body);
         state.decoder.work.headerSearchLimit = kSearchLimitAfterApplication;
     },
     true},
    {kRst0, kRst7, nullptr, true},
    {kJpg0, kJpg13, nullptr, true},
    {kSoi, kSoi, nullptr, false},
};

// Any other marker (SOF5 to SOF15, DAC, DHP, EXP) begins nothing that the decoder reads.
const SegmentKind& KindOf(int marker)
{
    const auto* kind = std::ranges::find_if(
        kSegmentKinds, [&](const SegmentKind& row) { return marker >= row.first && marker <= row.last; });
    Require(kind != std::end(kSegmentKinds), kBadFormat);
    return *kind;
}

// Returns true at SOS, false at EOI.
bool ReadSegments(JpegState& state, bool inFrame)
{
    JpegInput& input = state.input;
    for (bool resync = false;;) {
        const int marker = NextHeaderMarker(state, std::exchange(resync, false));
        if (marker == kNoByte || marker == kEoi || (inFrame && marker == kSoi)) {
            const bool ended = marker == kNoByte && JpegInputPeek(input) == kNoByte;
            Require(inFrame, ended ? kPrematureEnd : kBadFormat);
            if (marker == kSoi)
                JpegInputSeek(input, -2); // the next field's, which its own decode reads
            return false;
        }
        const SegmentKind& kind = KindOf(marker);
        if (kind.parse == nullptr) {
            resync = kind.resyncAfter;
            continue;
        }
        const ByteSpan body = JpegReadSegmentBody(input);
        kind.parse(state, marker, body);
        if (state.decoder.segmentProc)
            Check(state.decoder.segmentProc(marker, body));
        if (marker == kSos)
            return true;
        const bool jumped = JpegFollowTileIndex(state, marker);
        resync = !jumped && kind.resyncAfter;
    }
}

} // namespace

int JpegScanForMarker(JpegState& state, std::uint64_t limit, int marker)
{
    JpegInput& input = state.input;
    const std::uint64_t from = input.position;
    const int result = Guarded([&] {
        for (std::uint64_t step = 0; step < limit; ++step) {
            input.position = from + step;
            if (JpegInputPeek(input) == kMarkerPrefix && JpegInputPeek(input, 1) == marker)
                return;
            if (JpegInputPeek(input) == kNoByte)
                break;
        }
        Fail(kBadFormat);
    });
    if (result != kOk)
        input.position = from;
    return result;
}

int JpegFindStartOfImage(JpegState& state, int expectedFirst, std::int64_t searchLimit,
                         std::array<std::uint8_t, 2>* bytes)
{
    return Guarded([&] {
        JpegInput& input = state.input;
        Require(expectedFirst < 0 || JpegInputPeek(input) == expectedFirst, kBadFormat);
        if (searchLimit >= 0) {
            Check(JpegScanForMarker(state, std::uint64_t(searchLimit), kSoi));
        } else {
            const std::uint64_t from = input.position;
            const std::uint64_t span = 0 - std::uint64_t(searchLimit);
            bool found = false;
            for (std::uint64_t step = 0; step < span && step <= from && !found; ++step) {
                input.position = from - step;
                found = JpegInputPeek(input) == kMarkerPrefix && JpegInputPeek(input, 1) == kSoi;
            }
            if (!found)
                input.position = from;
            Require(found, kBadFormat);
        }
        const ByteSpan marker = JpegInputReadBytes(input, 2, kBadFormat);
        if (bytes != nullptr)
            *bytes = {marker[0], marker[1]};
    });
}

int JpegQueryHeader(JpegState& state, std::uint64_t start, std::uint64_t budget, int& seen)
{
    seen = 0;
    return Guarded([&] {
        JpegInput& input = state.input;
        Require(input.readCallback != nullptr, kNoCallback);
        input.position = start;
        constexpr std::uint64_t kMarkerBytes = 2;
        constexpr std::uint64_t kSegmentOverhead = 4;
        for (bool resync = false; budget >= 3;) {
            int marker = kNoByte;
            if (resync)
                marker = JpegSeekNextMarker(state);
            else if (JpegInputByte(input) == kMarkerPrefix)
                marker = JpegInputByte(input);
            Require(marker != kNoByte, kBadFormat);
            Require(marker != kJpegLsFrame && marker != kJpegLsParameters, kJpegLs);
            if (marker == kEoi)
                return;
            const SegmentKind& kind = KindOf(marker);
            Require(kind.parse != nullptr || IsRestart(marker) || marker == kSoi, kBadFormat);
            if (kind.parse == nullptr) {
                budget -= std::min(budget, kMarkerBytes);
                resync = IsRestart(marker);
                continue;
            }
            const ByteSpan body = JpegReadSegmentBody(input);
            const std::uint64_t taken = body.size() + kMarkerBytes + kSegmentOverhead;
            Require(taken <= budget, kBadFormat);
            budget -= taken;
            kind.parse(state, marker, body);
            seen |= marker == kDht ? kQueriedDht : marker == kDqt ? kQueriedDqt : marker == kSos ? kQueriedSos : 0;
            if (marker == kSos)
                return;
            resync = IsApplication(marker);
        }
    });
}

int JpegReadMarkerCode(JpegInput& input)
{
    if (JpegInputByte(input) != kMarkerPrefix)
        return kNoByte;
    int code = JpegInputByte(input);
    while (code == kMarkerPrefix)
        code = JpegInputByte(input);
    return code == kStuffedZero ? kNoByte : code;
}

std::size_t JpegParseHuffmanTables(DecoderWork& work, ByteSpan body)
{
    RecordReader tables(body);
    while (tables.Left() > 0) {
        const auto [kind, id] = tables.Nibbles();
        Require(kind <= 1 && id <= kMaxTableId, kBadFormat);
        HuffmanTable table;
        std::ranges::copy(tables.Take(kMaxCodeLength), table.counts.begin());
        const int count = JpegHuffmanCodeCount(table);
        Require(count <= (kind == 0 ? kMaxCategory + 1 : kSymbolValues), kind == 0 ? kBadDcTable : kBadAcTable);
        const std::size_t valuesAt = body.size() - tables.Left();
        const ByteSpan values = tables.Take(count);
        std::ranges::copy(values, table.symbols.begin());
        (kind == 0 ? work.tables.dc : work.tables.ac)[id] = table;
        (kind == 0 ? work.tables.dcDefined : work.tables.acDefined)[id] = true;
        work.huffmanSeen = true;
        // No symbol is 0xFF, so one before the last value is the next marker, over which the segment's length ran.
        const ByteSpan beforeLast = values.first(std::max(count - 1, 0));
        if (const auto marker = std::ranges::find(beforeLast, kMarkerPrefix); marker != beforeLast.end())
            return valuesAt + (marker - beforeLast.begin());
    }
    work.huffmanSeen = true;
    return body.size();
}

namespace {

// A NITF grey image may leave its one table out and name one of the built-in tables instead.
void JpegSelectBuiltinQuant(JpegState& state)
{
    const int index = state.decoder.builtinQuantIndex;
    Require(index >= 1 && index <= kBuiltinQuantTables && state.componentCount <= 1 && state.codingPrecision <= 8,
            kBadQuantTable);
    StreamTables& tables = state.decoder.work.tables;
    tables.quant[0] = JpegBuiltinQuantTable(index);
    tables.quantDefined[0] = true;
}

} // namespace

void JpegReadHeaderMarkers(JpegState& state)
{
    FindHeaders(state);
    JpegReadFrameMarkers(state);
}

void JpegReadFrameMarkers(JpegState& state)
{
    Require(ReadSegments(state, false), kBadFormat);
    DecoderWork& work = state.decoder.work;
    if (JpegIsTiled(state))
        return; // the first tile's tables serve every tile, and a tile's size is never left to a DNL segment
    // The segments of a QZR file bring their own tables: none are implied.
    Require(!state.Has(kHasMarkers) || (work.huffmanSeen && work.quantSeen), kBadFormat);
    if (!work.huffmanSeen) {
        // Motion JPEG and NITF leave out the tables that they imply.
        Require((state.Has(kVideoStream) || state.Has(kNitf)) && !state.Has(kLossless), kBadDcTable);
        JpegParseHuffmanTables(work, JpegStandardHuffmanSegment().subspan(4));
    }
    if (!work.quantSeen && !state.Has(kLossless)) {
        Require(state.Has(kNitf), kBadFormat);
        JpegSelectBuiltinQuant(state);
    }
    if (state.height == 0)
        JpegFindDnlHeight(state);
}

bool JpegProcessMarkers(JpegState& state)
{
    return ReadSegments(state, true);
}

void JpegInstallScanTables(JpegState& state)
{
    const StreamTables& tables = state.decoder.work.tables;
    const Scan& scan = state.scan;
    PerComponent<std::optional<QuantTable>> quant;
    PerComponent<std::optional<HuffmanTable>> dc;
    PerComponent<std::optional<HuffmanTable>> ac;
    const bool needsDc = state.Has(kLossless) || scan.ss == 0;
    const bool needsAc = !state.Has(kLossless) && scan.se > 0;
    for (const int c : scan.Components()) {
        const bool refinesDc = state.Has(kProgressive) && !state.Has(kSequentialScans) && scan.ah != 0 && needsDc;
        if (needsDc && !refinesDc) {
            Require(tables.dcDefined[tables.dcTableOf[c]], kBadDcTable);
            dc[c] = tables.dc[tables.dcTableOf[c]];
        }
        if (needsAc) {
            Require(tables.acDefined[tables.acTableOf[c]], kBadAcTable);
            ac[c] = tables.ac[tables.acTableOf[c]];
        }
    }
    for (int c = 0; c < state.componentCount && !state.Has(kLossless); ++c) {
        if (tables.quantDefined[tables.quantTableOf[c]])
            quant[c] = tables.quant[tables.quantTableOf[c]];
        else
            Require(std::ranges::find(scan.Components(), c) == scan.Components().end(), kBadQuantTable);
    }
    JpegInstallTables(state.installed.dc, dc, Direction::Decode);
    JpegInstallTables(state.installed.ac, ac, Direction::Decode);
    JpegInstallTables(state.installed.quant, quant, Direction::Decode);
}

} // namespace vorn::jpeg
