// Entropy-coded data that loses step with its restart markers, as a caller of the frame driver meets it: the call that
// finds the damage answers kLostSync, and the calls after it give the rest of the image, with the MCUs lost up to the
// next restart marker painted with a checker pattern.
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace vorn::jpeg {
namespace {

using namespace test;

// How the caller asks for the image.
struct Way {
    std::int64_t bandMemory = kUnlimited;
    bool threads = false;
    int outputFormat = 0;
    int bitsPerPixel = 0; // of the caller's pixels: 8 for each component by default
};

struct Resumed {
    JpegBitmap bitmap;
    int pauses = 0; // kLostSync answers with the phase still running
    int result = 0; // of the call that found the image done
    int mcuWidth = 0;
    int mcuHeight = 0;
    int bytesPerPixel = 0;
};

Resumed DecodeResuming(const Bytes& stream, const Image& shape, const Way& way = {})
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    state->outputFormat = way.outputFormat;
    state->bands.bandMemory = way.bandMemory;
    if (way.threads)
        state->flags2 |= kUseThreads;
    JpegAttachMemorySource(*state, stream);
    const int bitsPerPixel = way.bitsPerPixel != 0 ? way.bitsPerPixel : 8 * shape.channels;
    Resumed resumed{JpegBitmap(shape.width, -shape.height, bitsPerPixel, 0x5A)};
    EXPECT_EQ(JpegDecodeBegin(*state), kOk);
    resumed.mcuWidth = state->mcuWidth;
    resumed.mcuHeight = state->mcuHeight;
    resumed.bytesPerPixel = state->bytesPerPixel;
    const std::vector<std::uint8_t*> image = resumed.bitmap.Rows();
    for (int call = 0; call < 100000; ++call) {
        const Rect window = Intersection(state->bands.limit, state->region);
        std::vector<std::uint8_t*> rows;
        if (!window.Empty())
            rows = JpegRowsOf(DestinationRows(image), window, state->bitsPerPixel);
        JpegScanProgress progress;
        const int result = JpegDecodeRows(*state, rows, progress);
        if (result == kLostSync && state->phase != Phase::Idle) {
            ++resumed.pauses;
            continue;
        }
        if (result != kOk || progress.Empty()) {
            resumed.result = result;
            return resumed;
        }
    }
    ADD_FAILURE() << "the decode never ended";
    return resumed;
}

// The checker pattern of lost data, as the decoder's caller is promised it: squares of 4 pixels by 4 rows from the
// MCU's corner (from the image's for lossless frames, whose MCU is one sample), the first 0xFF, in every byte of a
// pixel.
std::uint8_t CheckerByte(int x, int y)
{
    return (x / 4 + y / 4) % 2 ? 0x00 : 0xFF;
}

enum class Mcu {
    Clean,
    Lost,
    Neither
};

// Each MCU in raster order, by its bytes: those of the clean decode, or the checker pattern.
std::vector<Mcu> Classify(const Resumed& damaged, const Resumed& clean, bool imageGrid = false)
{
    const JpegBitmap& bitmap = damaged.bitmap;
    const int width = bitmap.header.biWidth;
    const int height = -bitmap.header.biHeight;
    const int bytes = damaged.bytesPerPixel;
    const int columns = (width + damaged.mcuWidth - 1) / damaged.mcuWidth;
    const int rows = (height + damaged.mcuHeight - 1) / damaged.mcuHeight;
    const std::vector<const std::uint8_t*> got = bitmap.Rows();
    const std::vector<const std::uint8_t*> want = clean.bitmap.Rows();
    std::vector<Mcu> mcus;
    for (int my = 0; my < rows; ++my) {
        for (int mx = 0; mx < columns; ++mx) {
            bool isClean = true;
            bool isLost = true;
            const int left = mx * damaged.mcuWidth;
            const int top = my * damaged.mcuHeight;
            for (int y = top; y < std::min(top + damaged.mcuHeight, height); ++y) {
                for (int x = left; x < std::min(left + damaged.mcuWidth, width); ++x) {
                    const std::uint8_t checker = imageGrid ? CheckerByte(x, y) : CheckerByte(x - left, y - top);
                    for (int b = 0; b < bytes; ++b) {
                        const std::uint8_t value = got[y][x * bytes + b];
                        isClean = isClean && value == want[y][x * bytes + b];
                        isLost = isLost && value == checker;
                    }
                }
            }
            mcus.push_back(isClean ? Mcu::Clean : isLost ? Mcu::Lost : Mcu::Neither);
        }
    }
    return mcus;
}

// The MCUs [first, end) are lost; every other one is the clean decode's.
std::vector<Mcu> LostRun(std::size_t count, std::size_t first, std::size_t end)
{
    std::vector<Mcu> mcus(count, Mcu::Clean);
    std::fill(mcus.begin() + std::ptrdiff_t(first), mcus.begin() + std::ptrdiff_t(end), Mcu::Lost);
    return mcus;
}

// The peak signal-to-noise ratio of the pixels of MCUs that were not lost.
double PsnrOfCleanMcus(const Image& expected, const Image& actual, const std::vector<Mcu>& mcus, int mcuWidth,
                       int mcuHeight)
{
    const int columns = (expected.width + mcuWidth - 1) / mcuWidth;
    double squares = 0;
    std::size_t count = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (mcus[std::size_t(y / mcuHeight) * columns + x / mcuWidth] == Mcu::Lost)
                continue;
            for (int c = 0; c < expected.channels; ++c) {
                const double error = expected.At(x, y, c) - actual.At(x, y, c);
                squares += error * error;
                ++count;
            }
        }
    }
    return squares == 0 ? kExact : 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

// Where the restart markers of scan `scan` lie.
std::vector<std::size_t> Restarts(const Bytes& stream, int scan = 0)
{
    const std::vector<Segment> segments = Segments(stream);
    const std::size_t scanStart = FindSegment(stream, kSos, scan).position;
    std::vector<std::size_t> markers;
    for (const Segment& segment : segments) {
        if (segment.position > scanStart && IsRestart(segment.marker))
            markers.push_back(segment.position);
        else if (segment.position > scanStart && !markers.empty())
            break;
    }
    return markers;
}

std::size_t RestartAt(const Bytes& stream, int index, int scan = 0)
{
    return Restarts(stream, scan).at(index);
}

// Damage to the data after restart marker `index` of scan `scan` (counted over the whole scan): how many intervals it
// loses from the one after that marker on, and whether the data loses step with its markers there.
struct Damage {
    const char* what;
    std::function<void(Bytes&, std::size_t marker)> apply;
    int lostIntervals;
    bool losesStep;
};

void Overwrite(Bytes& stream, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    std::ranges::copy(bytes, stream.begin() + std::ptrdiff_t(at));
}

// Sixteen 1-bits begin no code of any Huffman table (T.81, C: no code is all ones), so the decode of the interval
// fails at its first MCU.
const Damage kCorruptInterval{"corrupt interval",
                              [](Bytes& stream, std::size_t marker) {
                                  Overwrite(stream, marker + 2, {0xFF, 0, 0xFF, 0});
                              },
                              1, true};
const Damage kRemovedMarker{"removed marker",
                            [](Bytes& stream, std::size_t marker) {
                                stream.erase(stream.begin() + std::ptrdiff_t(marker),
                                             stream.begin() + std::ptrdiff_t(marker) + 2);
                            },
                            1, true};
const Damage kRenumberedMarker{"renumbered marker",
                               [](Bytes& stream, std::size_t marker) {
                                   stream[marker + 1] = std::uint8_t(kRst0 + (stream[marker + 1] - kRst0 + 3) % 8);
                               },
                               0, true};
// Two bytes of the data that became a marker which has no place there: one of no segment, and a comment whose length
// runs into the data.
const Damage kStrayMarker{"stray marker",
                          [](Bytes& stream, std::size_t marker) {
                              Overwrite(stream, marker + 2, {0xFF, 0x29});
                          },
                          1, true};
const Damage kStrayComment{"stray comment",
                           [](Bytes& stream, std::size_t marker) {
                               Overwrite(stream, marker + 2, {0xFF, kCom, 0, 3});
                           },
                           1, true};
// A comment that reaches the next restart marker lies inside the data all the same.
const Damage kCommentUpToTheNextMarker{
    "comment up to the next marker",
    [](Bytes& stream, std::size_t marker) {
        std::size_t next = marker + 2;
        while (stream[next] != 0xFF || stream[next + 1] == 0)
            ++next;
        const std::size_t length = next - (marker + 4);
        Overwrite(stream, marker + 2, {0xFF, kCom, std::uint8_t(length >> 8), std::uint8_t(length)});
    },
    1, true};
// Nothing is lost: no interval is empty, so a marker that comes twice was written twice.
const Damage kRepeatedMarker{"repeated marker",
                             [](Bytes& stream, std::size_t marker) {
                                 const Bytes copy(stream.begin() + std::ptrdiff_t(marker),
                                                  stream.begin() + std::ptrdiff_t(marker) + 2);
                                 stream.insert(stream.begin() + std::ptrdiff_t(marker), copy.begin(), copy.end());
                             },
                             0, false};

enum class Kind {
    Sequential,
    Progressive,
    NonInterleaved, // sequential scans of one component each
    Lossless
};

// The frame's scans go to the store, and the damaged one is followed by others.
bool Stored(Kind kind)
{
    return kind == Kind::Progressive || kind == Kind::NonInterleaved;
}

struct Case {
    const char* what;
    Kind kind;
    Bytes stream;
    Image shape;
    int interval; // in MCUs of the damaged scan, which are the frame's MCUs here
    int scan;     // the damaged one
};

std::vector<Case> Cases()
{
    const Image colour = Photograph(77, 53, 3);
    const Image grey = Photograph(77, 53, 1);
    const Image samples = Photograph(37, 23, 1);
    return {
        {"grey", Kind::Sequential, EncodeWithCjpeg(grey, "-grayscale -quality 90 -restart 7B"), grey, 7, 0},
        {"4:2:0", Kind::Sequential, EncodeWithCjpeg(colour, "-sample 2x2 -quality 90 -restart 3B"), colour, 3, 0},
        {"4:2:2", Kind::Sequential, EncodeWithCjpeg(colour, "-sample 2x1 -quality 90 -restart 4B"), colour, 4, 0},
        {"4:2:2, intervals of one row", Kind::Sequential, EncodeWithCjpeg(colour, "-sample 2x1 -restart 1"), colour, 5,
         0},
        // A chroma component of 4:2:0 has a block in each MCU of the frame.
        {"non-interleaved 4:2:0, a chroma scan", Kind::NonInterleaved,
         EncodeWithCjpeg(colour, "-sample 2x2 -quality 90 -restart 3B", "0;\n1;\n2;\n"), colour, 3, 1},
        {"progressive 4:2:0, first scan", Kind::Progressive,
         EncodeWithCjpeg(colour, "-sample 2x2 -progressive -restart 3B"), colour, 3, 0},
        {"progressive grey, an AC scan", Kind::Progressive,
         EncodeWithCjpeg(grey, "-grayscale -progressive -restart 7B"), grey, 7, 1},
        {"lossless", Kind::Lossless, EncodeLosslessWithRestarts(JpegBitmap(samples), 37), samples, 37, 0},
    };
}

TEST(JpegResume, DamageLosesTheMcusUpToTheNextRestartMarkerAndTheRestMatches)
{
    for (const Case& row : Cases()) {
        const Resumed clean = DecodeResuming(row.stream, row.shape);
        ASSERT_EQ(clean.result, kOk) << row.what;
        ASSERT_EQ(clean.pauses, 0) << row.what;
        const std::size_t mcus = Classify(clean, clean).size();
        const bool lossless = row.kind == Kind::Lossless;
        if (lossless) {
            EXPECT_EQ(Psnr(DecodeWithDcmtk(row.stream, row.shape), clean.bitmap.ToImage()), kExact);
        }
        const int last = int(Restarts(row.stream, row.scan).size()) - 1;
        for (const Damage* damage : {&kCorruptInterval, &kRemovedMarker, &kRenumberedMarker, &kStrayMarker,
                                     &kStrayComment, &kCommentUpToTheNextMarker, &kRepeatedMarker}) {
            for (const int index : {0, 3, last}) {
                // After the last interval the next marker ends the scan, and a comment that reaches it begins what
                // follows the scan.
                if (damage == &kCommentUpToTheNextMarker && index == last)
                    continue;
                SCOPED_TRACE(std::string(row.what) + ", " + damage->what + " at " + std::to_string(index));
                Bytes stream = row.stream;
                damage->apply(stream, RestartAt(stream, index, row.scan));
                const Resumed damaged = DecodeResuming(stream, row.shape);
                // A loss that runs to the end of the data is an early end; one in a scan that others follow is not.
                const bool early = index == last && damage->lostIntervals > 0 && !Stored(row.kind);
                EXPECT_EQ(damaged.result, early ? kLostSync : kOk);
                // The later scans that refine the lost blocks lose step in them too.
                if (!damage->losesStep)
                    EXPECT_EQ(damaged.pauses, 0);
                else if (Stored(row.kind))
                    EXPECT_GE(damaged.pauses, damage->lostIntervals);
                else
                    EXPECT_EQ(damaged.pauses, 1);
                const std::size_t first = std::size_t(index + 1) * row.interval;
                const std::size_t end = std::min(first + damage->lostIntervals * row.interval, mcus);
                const std::vector<Mcu> classes = Classify(damaged, clean, lossless);
                EXPECT_EQ(classes, LostRun(mcus, first, end));
                if (!lossless) {
                    EXPECT_GE(PsnrOfCleanMcus(DecodeWithDjpeg(row.stream), damaged.bitmap.ToImage(), classes,
                                              damaged.mcuWidth, damaged.mcuHeight),
                              44);
                }
            }
        }
    }
}

// How many MCUs of `mcuWidth` x `mcuHeight` pixels differ between two pictures of one size.
int DifferingMcus(const Image& one, const Image& other, int mcuWidth, int mcuHeight)
{
    int count = 0;
    for (int top = 0; top < one.height; top += mcuHeight) {
        for (int left = 0; left < one.width; left += mcuWidth) {
            bool differs = false;
            for (int y = top; y < std::min(top + mcuHeight, one.height); ++y)
                for (int x = left; x < std::min(left + mcuWidth, one.width); ++x)
                    for (int c = 0; c < one.channels; ++c)
                        differs = differs || one.At(x, y, c) != other.At(x, y, c);
            count += differs ? 1 : 0;
        }
    }
    return count;
}

// Streams of cjpeg, each damaged in one place: a 227 x 149 photograph in 4:2:0, sequential or progressive, with a
// restart marker after each row of 15 MCUs. The MCUs of the interval that the damage is in are lost at most, as many
// as djpeg loses or fewer; the rest is the undamaged stream's image. The memory entry point answers kLostSync unless
// the caller accepts an early end; a marker written twice loses nothing.
TEST(JpegResume, StreamsDamagedInOnePlaceLoseTheDamagedIntervalAtMost)
{
    struct Input {
        const char* file;
        std::size_t at;        // of the damage
        Bytes replaced;        // the bytes that were there; none where two bytes were put in
        std::size_t firstLost; // in raster order
        std::size_t lost;
        int djpegLost; // the MCUs that differ from djpeg's image of the undamaged stream
        int result;    // without kDecodeAcceptEarlyEnd
    };
    const Input kInputs[] = {
        // FF 29 in the eighth MCU of row 4: the rest of its interval is lost.
        {"sequential-stray-marker.jpg", 3208, {0x6D, 0xD9}, 4 * 15 + 7, 8, 8, kLostSync},
        // FF 29 at the start of row 5's interval in a refinement scan of the luma, whose intervals are of two block
        // rows: djpeg decodes the interval without the bits that refine it.
        {"progressive-stray-marker.jpg", 3039, {0x14, 0x5A}, 5 * 15, 15, 15, kLostSync},
        // FF D3 FF D3: djpeg loses the interval after the copy, row 4.
        {"restart-marker-twice.jpg", 2803, {}, 0, 0, 15, kSuccess},
    };
    const Image shape(227, 149, 3);
    for (const Input& input : kInputs) {
        SCOPED_TRACE(input.file);
        const Bytes damaged = ReadBytes(Path(VORN_SOURCE_DIR "/tests/codecs/jpeg/damaged") / input.file);
        Bytes undamaged = damaged;
        if (input.replaced.empty())
            undamaged.erase(undamaged.begin() + std::ptrdiff_t(input.at),
                            undamaged.begin() + std::ptrdiff_t(input.at) + 2);
        else
            std::ranges::copy(input.replaced, undamaged.begin() + std::ptrdiff_t(input.at));
        const Resumed clean = DecodeResuming(undamaged, shape);
        ASSERT_EQ(clean.pauses, 0);
        const std::size_t mcus = Classify(clean, clean).size();
        ASSERT_EQ(mcus, 150u);
        for (const std::uint32_t options : {0u, std::uint32_t{kDecodeAcceptEarlyEnd}}) {
            JpegBitmap bitmap(shape.width, -shape.height, 24, 0x5A);
            EXPECT_EQ(bitmap.Decode(damaged, options), options != 0 ? kSuccess : input.result) << options;
            const Resumed decoded{bitmap, 0, kOk, clean.mcuWidth, clean.mcuHeight, clean.bytesPerPixel};
            EXPECT_EQ(Classify(decoded, clean), LostRun(mcus, input.firstLost, input.firstLost + input.lost))
                << options;
        }
        EXPECT_EQ(DifferingMcus(DecodeWithDjpeg(undamaged), DecodeDamagedWithDjpeg(damaged), 16, 16), input.djpegLost);
        EXPECT_GE(Psnr(DecodeWithDjpeg(undamaged), clean.bitmap.ToImage()), 44);
    }
}

// Without a marker to resume at, what is left of the image is lost, and the end answers kLostSync.
TEST(JpegResume, DataCutWithinAnIntervalLosesTheRestOfTheImage)
{
    for (const Case& row : Cases()) {
        // An image of several scans cut short lacks the later scans of every MCU.
        if (Stored(row.kind))
            continue;
        SCOPED_TRACE(row.what);
        const Resumed clean = DecodeResuming(row.stream, row.shape);
        const std::size_t from = RestartAt(row.stream, 2);
        const std::size_t to = RestartAt(row.stream, 3);
        const Bytes cut(row.stream.begin(), row.stream.begin() + std::ptrdiff_t(from + to) / 2);
        const Resumed damaged = DecodeResuming(cut, row.shape);
        EXPECT_EQ(damaged.result, kLostSync);
        EXPECT_EQ(damaged.pauses, 1);
        const std::vector<Mcu> classes = Classify(damaged, clean, row.kind == Kind::Lossless);
        // The MCUs of the interval before the cut may decode; the first one that does not starts the loss.
        const auto firstLost = std::ranges::find(classes, Mcu::Lost) - classes.begin();
        EXPECT_GE(firstLost, 3 * row.interval);
        EXPECT_LT(firstLost, 4 * row.interval);
        EXPECT_EQ(classes, LostRun(classes.size(), std::size_t(firstLost), classes.size()));
    }
}

// Bands of any budget and worker threads resume alike, into the same bytes.
TEST(JpegResume, BandsAndThreadsGiveTheSameBytes)
{
    for (const Case& row : Cases()) {
        Bytes stream = row.stream;
        kCorruptInterval.apply(stream, RestartAt(stream, 2, row.scan));
        kRemovedMarker.apply(stream, RestartAt(stream, 4, row.scan));
        kStrayMarker.apply(stream, RestartAt(stream, 0, row.scan));
        const Resumed whole = DecodeResuming(stream, row.shape);
        const std::size_t rowBytes = RowBytes(row.shape.width, 8 * row.shape.channels);
        for (const Way& way :
             {Way{.bandMemory = std::int64_t(16 * rowBytes)}, Way{.bandMemory = std::int64_t(40 * rowBytes)},
              Way{.threads = true}, Way{.bandMemory = std::int64_t(17 * rowBytes), .threads = true}}) {
            SCOPED_TRACE(std::string(row.what) + " budget " + std::to_string(way.bandMemory) +
                         (way.threads ? " threaded" : ""));
            const Resumed banded = DecodeResuming(stream, row.shape, way);
            EXPECT_EQ(banded.result, whole.result);
            EXPECT_GE(banded.pauses, 2);
            EXPECT_EQ(banded.bitmap.pixels, whole.bitmap.pixels);
        }
    }
}

// The memory entry point resumes by itself: a frame with a damaged interval or a lost restart marker comes whole,
// with the lost MCUs painted, and so does one whose data ends early; each answers kLostSync so that the caller can
// tell it from a whole frame, unless the caller accepts an early end.
TEST(JpegResume, TheMemoryEntryPointResumesAndAnswersWhetherTheDataLostStep)
{
    const Image colour = Photograph(77, 53, 3);
    const Bytes clean = EncodeWithCjpeg(colour, "-sample 2x1 -quality 90 -restart 4B");
    Bytes damaged = clean;
    kCorruptInterval.apply(damaged, RestartAt(damaged, 1));
    kRenumberedMarker.apply(damaged, RestartAt(damaged, 5));
    Bytes withoutMarker = clean;
    kRemovedMarker.apply(withoutMarker, RestartAt(withoutMarker, 2));
    const Bytes cut(clean.begin(), clean.begin() + std::ptrdiff_t(RestartAt(clean, 2) + RestartAt(clean, 3)) / 2);
    struct Row {
        const Bytes& stream;
        std::uint32_t options;
        int result;
    };
    for (const Row row : {Row{clean, 0, kSuccess}, Row{damaged, 0, kLostSync}, Row{damaged, kDecodeThreaded, kLostSync},
                          Row{damaged, kDecodeAcceptEarlyEnd, kSuccess}, Row{withoutMarker, 0, kLostSync},
                          Row{withoutMarker, kDecodeAcceptEarlyEnd, kSuccess},
                          Row{withoutMarker, kDecodeAcceptEarlyEnd | kDecodeThreaded, kSuccess}, Row{cut, 0, kLostSync},
                          Row{cut, kDecodeAcceptEarlyEnd, kSuccess}, Row{cut, kDecodeThreaded, kLostSync}}) {
        SCOPED_TRACE(testing::Message() << row.stream.size() << " bytes, options " << row.options);
        JpegBitmap bitmap(colour.width, -colour.height, 24, 0x5A);
        EXPECT_EQ(bitmap.Decode(row.stream, row.options), row.result);
        EXPECT_EQ(bitmap.pixels, DecodeResuming(row.stream, colour).bitmap.pixels);
    }

    // The interval whose marker was lost is painted, and the rest is the clean frame's.
    const Resumed whole = DecodeResuming(clean, colour);
    JpegBitmap accepted(colour.width, -colour.height, 24, 0x5A);
    ASSERT_EQ(accepted.Decode(withoutMarker, kDecodeAcceptEarlyEnd), kSuccess);
    const Resumed painted{accepted, 0, kOk, whole.mcuWidth, whole.mcuHeight, whole.bytesPerPixel};
    EXPECT_EQ(Classify(painted, whole), LostRun(Classify(whole, whole).size(), 3 * 4, 4 * 4));
}

// Without restart markers nothing follows damage: a code that no table has is refused, unless the caller accepts an
// early end, which then paints the rest of the image as lost.
TEST(JpegResume, DamageWithoutRestartsIsAnEarlyEndWhereOneIsAccepted)
{
    const Image grey = Photograph(77, 53, 1);
    Bytes stream = EncodeWithCjpeg(grey, "-grayscale -quality 90");
    const Segment scan = FindSegment(stream, kSos);
    kCorruptInterval.apply(stream, scan.position + 2 + scan.body.size());
    JpegBitmap refused(77, -53, 8);
    EXPECT_EQ(refused.Decode(stream), kBadCode);
    JpegBitmap accepted(77, -53, 8, 0x5A);
    ASSERT_EQ(accepted.Decode(stream, kDecodeAcceptEarlyEnd), kSuccess);
    Resumed painted{accepted, 0, kOk, 8, 8, 1};
    const Resumed whole = DecodeResuming(EncodeWithCjpeg(grey, "-grayscale -quality 90"), grey);
    EXPECT_THAT(Classify(painted, whole), testing::Each(Mcu::Lost));
}

// The pattern has squares of 4 pixels whatever their size: 4, 8 or 12 bytes. Pixels of other sizes are left as they
// were.
TEST(JpegResume, TheCheckerPatternPaintsPixelsOfOneToThreeBytesOnly)
{
    const Image colour = Photograph(77, 53, 3);
    const Bytes clean = EncodeWithCjpeg(colour, "-sample 2x2 -quality 90 -restart 3B");
    Bytes stream = clean;
    kCorruptInterval.apply(stream, RestartAt(stream, 1));
    struct Size {
        int outputFormat;
        int bitsPerPixel;
        bool painted;
    };
    for (const Size size :
         {Size{1, 8, true}, Size{2, 16, true}, Size{3, 24, true}, Size{4, 32, false}, Size{10, 4, false}}) {
        SCOPED_TRACE(size.outputFormat);
        const Way way{.outputFormat = size.outputFormat, .bitsPerPixel = size.bitsPerPixel};
        const Resumed good = DecodeResuming(clean, colour, way);
        const Resumed damaged = DecodeResuming(stream, colour, way);
        EXPECT_EQ(damaged.pauses, 1);
        if (size.painted) {
            EXPECT_EQ(Classify(damaged, good), LostRun(Classify(good, good).size(), 6, 9));
            continue;
        }
        // The lost MCUs keep the bytes that the caller's buffer held; all else is the clean decode.
        const std::vector<const std::uint8_t*> got = damaged.bitmap.Rows();
        const std::vector<const std::uint8_t*> want = good.bitmap.Rows();
        const std::size_t bytes = RowBytes(colour.width, size.bitsPerPixel);
        for (int y = 0; y < colour.height; ++y) {
            for (std::size_t b = 0; b < bytes; ++b) {
                const int x = int(b * 8 / size.bitsPerPixel);
                const int mcu = y / 16 * 5 + x / 16;
                ASSERT_EQ(got[y][b], mcu >= 6 && mcu < 9 ? 0x5A : want[y][b]) << x << "," << y;
            }
        }
    }

    // Packed 12-bit pixels: squares of 6 bytes, here at the end of a 12-bit stream that is cut short.
    const Image deep = Photograph(45, 27, 1, 12);
    const Bytes twelve = EncodeWithDcmtk(deep, "+ee");
    const Bytes cut(twelve.begin(), twelve.begin() + std::ptrdiff_t(twelve.size() * 2 / 3));
    const Resumed damaged = DecodeResuming(cut, deep, {.bitsPerPixel = 12});
    EXPECT_EQ(damaged.result, kLostSync);
    const std::vector<const std::uint8_t*> rows = damaged.bitmap.Rows();
    const std::uint8_t* last = rows[26];
    // The last MCU row's first square: pixels 0 to 3 of row 26, which is row 2 of its MCU, are 0xFFF.
    EXPECT_THAT(std::vector<std::uint8_t>(last, last + 6), testing::Each(0xFF));
    EXPECT_THAT(std::vector<std::uint8_t>(last + 6, last + 12), testing::Each(0x00));
}

// Along a row the runs of the pattern alternate from the first value; a painted part that starts within a square
// continues it, and a run of 7 rows goes on with its second run of rows, which starts with 0x00.
TEST(JpegResume, TheCheckerPatternRunsAlternateAlongARowAndDownTheRows)
{
    Bytes row(14, 0x5A);
    JpegFillCheckerRows(row.data() + 1, 3, 4, 0xFF);
    EXPECT_EQ(row, (Bytes{0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A}));

    JpegState state;
    state.bytesPerPixel = 1;
    std::vector<Bytes> rows(7, Bytes(13, 0x5A));
    for (int dy = 0; dy < 7; ++dy)
        JpegFillChecker(state, rows[dy].data(), 0, 2, 12, 0, dy);
    const Bytes upper = {0x5A, 0x5A, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A};
    const Bytes lower = {0x5A, 0x5A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x5A};
    for (int dy = 0; dy < 7; ++dy)
        EXPECT_EQ(rows[dy], dy < 4 ? upper : lower) << dy;
}

} // namespace
} // namespace vorn::jpeg
