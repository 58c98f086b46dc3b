// JpegDecodeMemory: decodes a stream in memory into the caller's bitmap, as one picture or as the fields of a video
// frame.
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/kernels/line_average.h"
#include "codecs/jpeg/platform/processor.h"

namespace vorn::jpeg {
namespace {

using Lines = std::vector<std::uint8_t*>;

// Up to this many lines, a bitmap's height alone does not make an image count as a field.
constexpr int kLargestFrameWithoutFields = 16;

// The caller's bitmap. The stride is positive even for a bottom-up bitmap, since the order of the
// lines is already in `frame`; stride and bottomUp are kept for the line doubling, which takes
// them separately.
struct Destination {
    Lines frame; // every line, from the top of the picture
    int width;
    int bitsPerPixel;
    std::size_t stride;
    bool bottomUp;
};

bool StartsWith(ByteSpan source, std::string_view magic)
{
    return source.size() >= magic.size() && std::equal(magic.begin(), magic.end(), source.begin());
}

int StreamFormat(ByteSpan source, int format)
{
    if (format != kFormatDetect)
        return format;
    Require(!StartsWith(source, "MM") && !StartsWith(source, "II"), kBadFormat); // a TIFF file
    // Anything else stays kFormatDetect, which ApplyFormat treats as JPEG through its default
    // case.
    return StartsWith(source, "VO") || StartsWith(source, "Vo") ? kFormatQzr : kFormatDetect;
}

void ApplyFormat(JpegState& state, int format)
{
    switch (format) {
    case kFormatRawQzr:
    case kFormatRawQzrAlias:
        // OpenMemorySource must have stored rawInfo by now, since a raw stream is refused without
        // it.
        Require(state.decoder.rawInfo != nullptr, kBadFormat);
        state.flags |= kVideoStream;
        state.dialect = kDialectQzr;
        break;
    case kFormatQzrBare:
        state.flags |= kExampleTables;
        [[fallthrough]];
    case kFormatQzr:
    case kFormatQzrAlias:
        state.dialect = kDialectQzr;
        break;
    case kFormatJpegField:
        state.flags |= kVideoStream;
        [[fallthrough]];
    default:
        state.dialect = kDialectJpeg;
    }
}

void ApplyOptions(JpegState& state, std::uint32_t options, int bitsPerPixel)
{
    if (bitsPerPixel == 16)
        state.flags |= kWordSamples;
    if (options & kDecodeThreaded)
        state.flags2 |= kUseThreads;
    if (options & kDecodeAcceptEarlyEnd)
        state.flags2 |= kAcceptEarlyEnd;
    // With both field options set, Fields() is kBothFields, and the image is decoded as a whole
    // frame whose fields follow each other.
    if (options & kDecodeSecondField)
        state.flags |= kSecondField;
    if (options & kDecodeFirstField)
        state.flags |= kFirstField;
    if (options & kDecodeResetEachRow)
        state.flags |= kResetEachRow;
}

void OpenMemorySource(JpegState& state, ByteSpan source, int format, const JpegRawFormat* rawFormat)
{
    format = StreamFormat(source, format);
    // Comes before the assignments below, because the reset would wipe them.
    JpegStateResetDefault(state);
    state.decoder.rawInfo = rawFormat;
    state.progressiveDisplay = 1;
    state.densityUnits = kDensityUnknown;
    ApplyFormat(state, format);
    JpegAttachMemorySource(state, source);
}

void Prepare(JpegState& state, ByteSpan source, int format, std::uint32_t options, int bitsPerPixel,
             const JpegRawFormat* rawFormat)
{
    OpenMemorySource(state, source, format, rawFormat);
    // Must follow the opening, whose reset clears the flags. Each image of a stream thus gets its
    // options afresh.
    ApplyOptions(state, options, bitsPerPixel);
    state.bands.bandMemory = kUnlimited; // the caller's bitmap holds the whole image
}

bool IsField(int imageHeight, int frameHeight)
{
    // A field's height may be padded to whole blocks: a frame of 486 lines has fields of 243,
    // which blocks of eight lines round up to 248, so an image of 248 lines still counts as a
    // field.
    const int half = (frameHeight + 1) / 2;
    return frameHeight > kLargestFrameWithoutFields && imageHeight <= RoundUp(half, kBlockSide);
}

// Which field an image is, by its "AVI1" segment, an "AVID" comment or the caller's options: 0 for the first, 1 for
// the second.
int FieldIndex(const JpegState& state, std::uint32_t options)
{
    // A single field named in the flags wins; kSecondFieldFirst matters only when none is named.
    int index = state.Fields() == kSecondField || (state.Fields() == 0 && state.Has(kSecondFieldFirst)) ? 1 : 0;
    // Swapping needs exactly one named field. With none or both, the option changes nothing.
    if ((options & kDecodeSwapFields) && (state.Fields() == kFirstField || state.Fields() == kSecondField))
        index ^= 1;
    return index;
}

// Checks the image against the destination before anything is allocated for it.
void CheckDestination(const JpegState& state, const Destination& destination, int lines)
{
    // A smaller image is accepted and leaves the rest of the bitmap alone; a larger one would run
    // past the rows.
    Require(state.width <= destination.width && state.height <= lines, kBadImageSize);
    Require(state.bitsPerPixel == destination.bitsPerPixel, kBadBitsPerPixel);
}

int Decode(JpegState& state, const Lines& rows)
{
    const int result = JpegDecodeImage(state, rows);
    return result == kLostSync && state.Has(kAcceptEarlyEnd) ? kOk : result;
}

// The lines of one field of the frame, in picture order.
Lines FieldLines(const Lines& frame, int field, int count)
{
    Lines lines;
    for (std::size_t line = field; line < frame.size() && std::ssize(lines) < count; line += 2)
        lines.push_back(frame[line]);
    return lines;
}

// Fills the lines of the other field that lie among the decoded ones and just after them.
void DoubleFieldLines(const Destination& destination, int field, int decoded, int width, int simdLevel)
{
    // The end of the decoded area, cut to the frame. The other field's line count follows from it:
    // in a frame of 5 lines, field 0 with 3 decoded lines gives last = 5 and 5 / 2 = 2 lines to
    // fill (1 and 3), while field 1 with 2 decoded lines gives (5 + 1) / 2 = 3 (0, 2 and 4).
    const int last = std::min<int>(field + 2 * decoded, std::ssize(destination.frame));
    const unsigned flags = (destination.bottomUp ? kRowsBottomUp : 0u) | (field == 1 ? kRowsSecondField : 0u);
    JpegDoubleFieldLines(FieldLines(destination.frame, field, decoded), (last + field) / 2, destination.stride, flags,
                         simdLevel != kLevelScalar, {width, destination.bitsPerPixel});
}

// Where the second field's image starts: after the first, past the bytes that pad it.
std::optional<std::size_t> SecondImage(ByteSpan source, std::size_t end)
{
    // Stops at the last 0xFF of a run: for FF FF FF D8 from offset 0, `end` becomes 2, where the
    // SOI marker begins. Testing end + 1 first keeps both reads inside the source, even when `end`
    // is already past it.
    while (end + 1 < source.size() && source[end] == kMarkerPrefix && source[end + 1] == kMarkerPrefix)
        ++end;
    if (end + 1 < source.size() && source[end] == kMarkerPrefix && source[end + 1] == kSoi)
        return end;
    return std::nullopt;
}

int DecodeFields(JpegState& state, ByteSpan source, const Destination& destination, int format, std::uint32_t options)
{
    const int frameHeight = static_cast<int>(destination.frame.size());
    const int field = FieldIndex(state, options);
    // The first field has the extra line of an odd frame: of 5 lines, field 0 gets 3 and field 1
    // gets 2.
    const int firstLines = (frameHeight + 1 - field) / 2;
    Check(JpegDecodeSetHeight(state, std::min(state.height, (frameHeight + 1) / 2)));
    CheckDestination(state, destination, firstLines);
    const int firstHeight = state.height;
    const int firstWidth = state.width;
    int result = Decode(state, FieldLines(destination.frame, field, state.height));
    // Returning here skips the doubling too, so the other field's lines keep what the bitmap held.
    if (result != kOk || (options & kDecodeFirstImageOnly))
        return result;

    // Must be read before Prepare resets the state for the second image. A field size of zero
    // means that none is known, and the length decoded so far serves instead.
    const std::size_t end = state.decoder.work.fieldSize != 0 ? state.decoder.work.fieldSize : JpegDecodedLength(state);
    const std::optional<std::size_t> second = SecondImage(source, end);
    // With a single image in the stream, its lines also fill the other field, so the frame has no
    // gaps.
    if (!second) {
        DoubleFieldLines(destination, field, firstHeight, firstWidth, state.simdLevel);
        return kOk;
    }
    // The caller's field options described the first image, so they are dropped for the second.
    Prepare(state, source.subspan(*second), format, options & ~(kDecodeFirstField | kDecodeSecondField),
            destination.bitsPerPixel, nullptr);
    Check(JpegDecodeBegin(state));
    // A field's frame header may state the frame's height: the second field, like the first, decodes only its own
    // lines.
    Check(JpegDecodeSetHeight(state, std::min(state.height, frameHeight - firstLines)));
    CheckDestination(state, destination, frameHeight - firstLines);
    // The second image goes to the opposite field whatever its own segments say.
    result = Decode(state, FieldLines(destination.frame, 1 - field, state.height));
    return result;
}

// Reads the header first, because only then are the image's height and fields known, and these
// decide between one picture and separate fields.
int DecodeMemory(ByteSpan source, const Destination& destination, int format, std::uint32_t options,
                 const JpegRawFormat* rawFormat)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    Require(state != nullptr, kOutOfMemory);
    format = StreamFormat(source, format); // once, so that the second field is read as the first was
    Prepare(*state, source, format, options, destination.bitsPerPixel, rawFormat);
    Check(JpegDecodeBegin(*state));
    const int frameHeight = static_cast<int>(destination.frame.size());
    // An image named as just one field goes this way whatever its height. One named as both fields
    // does so only if it is short enough to be a field itself.
    if (IsField(state->height, frameHeight) || state->Fields() == kFirstField || state->Fields() == kSecondField)
        return DecodeFields(*state, source, destination, format, options);
    CheckDestination(*state, destination, frameHeight);
    // Both fields in one image: the first field's lines, then the second's.
    return Decode(*state, JpegFieldRows(destination.frame, state->Fields() == kBothFields ? state->Fields() : 0u));
}

} // namespace

int JpegOpenMemorySource(JpegState& state, ByteSpan source, int format, const JpegRawFormat* rawFormat)
{
    return Guarded([&] { OpenMemorySource(state, source, format, rawFormat); });
}

int JpegDecodeMemory(const void* source, std::size_t length, void* pixels, int format, int width, int height,
                     int bitsPerPixel, const JpegRawFormat* rawFormat, std::uint32_t options)
{
    // Kept apart from the guard's own code: `guarded` reports a failed check, `result` what the
    // decode returned.
    int result = kOk;
    const int guarded = Guarded([&] {
        Require(source != nullptr && pixels != nullptr, kBadArgument);
        // A negative height marks a bottom-up bitmap, so the limits apply to its absolute value.
        Require(width > 0 && height != 0 && width <= kMaxDimension && std::abs(height) <= kMaxDimension, kBadImageSize);
        Require(bitsPerPixel == 8 || bitsPerPixel == 12 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                    bitsPerPixel == 32,
                kBadBitsPerPixel);
        // Lines are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
        const std::size_t stride = BitmapStride(width, bitsPerPixel);
        // With a height of -3, the picture's top line is the last in memory, at pixels + 2 *
        // stride.
        const Destination destination{
            JpegBuildRowPointers(static_cast<std::uint8_t*>(pixels), std::abs(height), stride, height < 0), width,
            bitsPerPixel, stride, height < 0};
        result = DecodeMemory(ByteSpan(static_cast<const std::uint8_t*>(source), length), destination, format, options,
                              rawFormat);
    });
    if (guarded != kOk)
        return guarded;
    // Codes above kOk count as success as well; those below it go to the caller unchanged.
    return result >= kOk ? kSuccess : result;
}

} // namespace vorn::jpeg
