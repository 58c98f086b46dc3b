// Every input in every mode, through the registered DLL, as other people's decoders and validator see the result.
#include "dshow/video_format.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

// These identifiers are more than expected values: DecodersOf picks the decoders by them, and
// ExpectLossyLabelsOfTheFrames decides by them whether the lossy labels must be there.
constexpr char kNative[] = "1.2.840.10008.1.2.1";
constexpr char kBaseline[] = "1.2.840.10008.1.2.4.50";
constexpr char kLossless[] = "1.2.840.10008.1.2.4.70";
constexpr char kLossless2000[] = "1.2.840.10008.1.2.4.90";
constexpr char kLossy2000[] = "1.2.840.10008.1.2.4.91";

struct Mode {
    int format;
    // What this means depends on the format. For JPEG 2000, 0 is lossless and a positive value is
    // a compression ratio. For JPEG444, 0 gives lossless JPEG, whereas JPEG422 stays lossy with 0
    // and even with -2.
    int quality = 0;
    int flags = 0;
};

constexpr Mode kUncompressed{MQZR_FORMAT_UNCOMPRESSED};
constexpr Mode kLosslessJpeg{MQZR_FORMAT_LOSSLESS_JPEG};
constexpr Mode kJpeg444{MQZR_FORMAT_JPEG444, 8};
constexpr Mode kJpeg422{MQZR_FORMAT_JPEG422, 8};
constexpr Mode kJpeg411{MQZR_FORMAT_JPEG411, 8};
constexpr Mode kLosslessJpeg2000{MQZR_FORMAT_JPEG2000};
constexpr Mode kJpeg2000{MQZR_FORMAT_JPEG2000, 3};

// A picture that is upside down, or has red and blue exchanged, stays under 20 dB.
constexpr double kConverted = 44;
// Decibels are logarithmic: for 8-bit samples, 29 dB is a root mean square error of about 9
// levels, and the 44 dB asked of a mere colour conversion about 1.6.
constexpr double kLossy = 29;
constexpr double kVideoRange = 25; // YUV that is coded as it is keeps its narrower range

// One recording and what is expected of it. The decibels are the least that each frame must reach
// in each decoder used.
struct Recording {
    Input input;
    Mode mode;
    const char* syntax;
    const char* photometric;
    double decibels;
    Content content = Content::Photograph;
    // The default size avoids round numbers: 126 and 93 are not multiples of 8, so JPEG blocks at
    // the edges are only partly filled, and a 24-bit row of 378 bytes needs 2 bytes of padding in
    // a bitmap. The width has to stay even for the YUV inputs, which store pixels in pairs.
    int width = 126;
    int height = 93;
};

// Palette pictures stay uncompressed whatever codec is set, as the rows with JPEG, lossless JPEG
// and JPEG 2000 show. The width of 37 makes row padding matter in each depth used with it: 111
// bytes become 112, 37 become 40 and 74 become 76.
const Recording kUncompressedRecordings[] = {
    {Input::Rgb24BottomUp, kUncompressed, kNative, "RGB", kExact},
    {Input::Rgb24TopDown, kUncompressed, kNative, "RGB", kExact, Content::Noise, 37, 3},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_JPEG444, 8, MQZR_FLAG_DISABLED}, kNative, "RGB", kExact},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_VORN, 8}, kNative, "RGB", kExact},
    {Input::Grey8, kUncompressed, kNative, "MONOCHROME2", kExact, Content::Noise, 37, 3},
    {Input::Grey8TopDown, kUncompressed, kNative, "MONOCHROME2", kExact},
    {Input::ColourPalette, kUncompressed, kNative, "PALETTE COLOR", kExact},
    {Input::ColourPalette, kJpeg422, kNative, "PALETTE COLOR", kExact},
    {Input::ColourPalette, kJpeg2000, kNative, "PALETTE COLOR", kExact},
    {Input::InvertedGreyPalette, kLosslessJpeg, kNative, "PALETTE COLOR", kExact},
    {Input::Grey16, kUncompressed, kNative, "MONOCHROME2", kExact, Content::Noise, 37, 3},
    {Input::Grey16NegativeHeight, kUncompressed, kNative, "MONOCHROME2", kExact},
    {Input::Yuy2, kUncompressed, kNative, "RGB", kConverted},
    {Input::Yuy2NegativeHeight, kUncompressed, kNative, "RGB", kConverted},
    {Input::Uyvy, kUncompressed, kNative, "RGB", kConverted},
};

// Input that is JPEG already keeps its own coding, and the mode that was set has no influence: the
// second row asks for JPEG 2000 and still gets baseline JPEG.
const Recording kPassedThroughRecordings[] = {
    {Input::MotionJpeg, kUncompressed, kBaseline, "YBR_FULL_422", kConverted},
    {Input::Jpeg, kJpeg2000, kBaseline, "YBR_FULL_422", kConverted},
    {Input::GreyJpeg, kUncompressed, kBaseline, "MONOCHROME2", kConverted},
    {Input::LosslessJpeg, kJpeg444, kLossless, "RGB", kExact},
};

// Sixteen-bit grey becomes lossless JPEG even when a lossy format is set, so its rows demand exact
// pictures. YUV is coded as it comes only with JPEG422, hence the lower limit there; the other
// formats convert it first. The disabling flag, which leaves RGB uncompressed in the table above,
// doesn't keep UYVY from being coded here.
const Recording kJpegRecordings[] = {
    {Input::Rgb24BottomUp, kJpeg444, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24TopDown, kJpeg422, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24BottomUp, kJpeg411, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_JPEG422, 0}, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_JPEG422, -2}, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_JPEG422, 8, MQZR_FLAG_OPTION_ALWAYS}, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Rgb24BottomUp, {MQZR_FORMAT_JPEG444, 2}, kBaseline, "YBR_FULL_422", kLossy, Content::Noise, 12, 12},
    {Input::Rgb24BottomUp, kLosslessJpeg, kLossless, "RGB", kExact},
    {Input::Rgb24TopDown, {MQZR_FORMAT_JPEG444, 0}, kLossless, "RGB", kExact, Content::Noise, 37, 21},
    {Input::Grey8, kJpeg444, kBaseline, "MONOCHROME2", kLossy},
    {Input::Grey8TopDown, kJpeg422, kBaseline, "MONOCHROME2", kLossy},
    {Input::Grey8, kJpeg411, kBaseline, "MONOCHROME2", kLossy},
    {Input::Grey8, kLosslessJpeg, kLossless, "MONOCHROME2", kExact, Content::Noise, 37, 21},
    {Input::Grey16, kLosslessJpeg, kLossless, "MONOCHROME2", kExact, Content::Noise, 37, 21},
    {Input::Grey16, kJpeg444, kLossless, "MONOCHROME2", kExact},
    {Input::Grey16NegativeHeight, kJpeg422, kLossless, "MONOCHROME2", kExact},
    {Input::Grey16, kJpeg411, kLossless, "MONOCHROME2", kExact},
    {Input::Yuy2, kJpeg422, kBaseline, "YBR_FULL_422", kVideoRange},
    {Input::Yuy2NegativeHeight, kJpeg422, kBaseline, "YBR_FULL_422", kVideoRange},
    {Input::Uyvy, {MQZR_FORMAT_JPEG422, 0, MQZR_FLAG_DISABLED}, kBaseline, "YBR_FULL_422", kVideoRange},
    {Input::Yuy2NegativeHeight, kJpeg444, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Uyvy, kJpeg411, kBaseline, "YBR_FULL_422", kLossy},
    {Input::Yuy2, kLosslessJpeg, kLossless, "RGB", kConverted},
};

// The colour transform follows the mode: the reversible one with lossless coding, the irreversible
// one with lossy. YUV can't be exact even in lossless mode, because it is converted before it is
// coded.
const Recording kJpeg2000Recordings[] = {
    {Input::Rgb24BottomUp, kLosslessJpeg2000, kLossless2000, "YBR_RCT", kExact},
    {Input::Rgb24TopDown, kLosslessJpeg2000, kLossless2000, "YBR_RCT", kExact, Content::Noise, 5, 3},
    {Input::Rgb24BottomUp, kJpeg2000, kLossy2000, "YBR_ICT", kLossy},
    {Input::Rgb24TopDown, kJpeg2000, kLossy2000, "YBR_ICT", kLossy},
    {Input::Grey8, kLosslessJpeg2000, kLossless2000, "MONOCHROME2", kExact, Content::Noise},
    {Input::Grey8TopDown, kJpeg2000, kLossy2000, "MONOCHROME2", kLossy},
    {Input::Grey16, kLosslessJpeg2000, kLossless2000, "MONOCHROME2", kExact, Content::Noise},
    {Input::Grey16NegativeHeight, kJpeg2000, kLossy2000, "MONOCHROME2", 40},
    {Input::Yuy2, kJpeg2000, kLossy2000, "YBR_ICT", kLossy},
    {Input::Yuy2NegativeHeight, kLosslessJpeg2000, kLossless2000, "YBR_RCT", kConverted},
    {Input::Uyvy, kLosslessJpeg2000, kLossless2000, "YBR_RCT", kConverted},
};

// Both JPEG syntaxes are read by two independent decoders, so a stream that only one of them
// tolerates is noticed. A syntax not named here falls through to GDCM.
std::vector<Decoder> DecodersOf(const std::string& syntax)
{
    if (syntax == kNative)
        return {Decoder::Pydicom};
    if (syntax == kBaseline || syntax == kLossless)
        return {Decoder::Dcmtk, Decoder::Gdcm};
    return {Decoder::Gdcm};
}

// Lossy frames say so, with the ratio of their size uncompressed to the bytes stored, and their method; others carry
// none of the three.
void ExpectLossyLabelsOfTheFrames(const DicomFile& file)
{
    const std::string syntax = file[tag::TransferSyntaxUid];
    // The file's own syntax decides, not the mode that was set, so the check also holds where the
    // writer chose another coding than the one asked for.
    if (syntax != kBaseline && syntax != kLossy2000) {
        for (const Tag tag :
             {tag::LossyImageCompression, tag::LossyImageCompressionRatio, tag::LossyImageCompressionMethod})
            EXPECT_FALSE(file.Has(tag)) << std::hex << tag;
        return;
    }
    // Fragments are summed over the whole recording, so the ratio is that of all frames together
    // and the uncompressed size below has to include the number of frames.
    std::size_t stored = 0;
    for (const Bytes& fragment : file.Fragments())
        stored += fragment.size();
    // One RGB frame of 126 x 93 counts 126 * 93 * 3 * 8 / 8 = 35,154 bytes. The ratio may be off
    // by 0.01 plus a thousandth of itself, so by 0.02 at a ratio of 10.
    const double uncompressed = std::stod(file[tag::Rows]) * std::stod(file[tag::Columns]) *
                                std::stod(file[tag::SamplesPerPixel]) * std::stod(file[tag::BitsAllocated]) / 8 *
                                std::stod(file[tag::NumberOfFrames]);
    EXPECT_EQ(file[tag::LossyImageCompression], "01");
    // A fragment of odd length has its padding byte in the file.
    EXPECT_NEAR(std::stod(file[tag::LossyImageCompressionRatio]), uncompressed / double(stored),
                0.01 + uncompressed / double(stored) / 1000);
    EXPECT_EQ(file[tag::LossyImageCompressionMethod], syntax == kBaseline ? "ISO_10918_1" : "ISO_15444_1");
}

class Recordings : public testing::TestWithParam<Recording> {};

// A generated clip goes through the writer, and the file is then judged in three ways: its labels,
// the validator's findings and the pictures that the decoders give back.
TEST_P(Recordings, AreValidAndShowTheirPictures)
{
    const Recording& row = GetParam();
    const Clip clip = MakeClip(row.input, row.content, row.width, row.height);
    Session session;
    session.SetCodec(row.mode.format, row.mode.quality, row.mode.flags);
    session.Feed(clip.type, clip.Samples());
    const DicomFile file = session.Record();

    EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
    EXPECT_EQ(file[tag::PhotometricInterpretation], row.photometric);
    // The clips' frames are 40 ms apart, which is 25 per second.
    EXPECT_EQ(file[tag::FrameTime], "40");
    // The default class is left with plain Secondary Capture here, as no multi-frame form of it takes a palette.
    const bool palette = file[tag::PhotometricInterpretation] == "PALETTE COLOR";
    EXPECT_THAT(palette ? file.Errors({"<Number of Frames>"}) : file.Errors(), testing::IsEmpty());
    ExpectLossyLabelsOfTheFrames(file);
    for (const Decoder decoder : DecodersOf(row.syntax)) {
        const std::vector<Image> frames = file.Frames(decoder);
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(frames.size(), clip.pictures.size());
        for (std::size_t frame = 0; frame < frames.size(); ++frame)
            EXPECT_GE(Psnr(clip.pictures[frame], frames[frame]), row.decibels) << "decoder " << int(decoder);
    }
}

// These suites have no name generator, so their tests are numbered by position; a row inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Uncompressed, Recordings, testing::ValuesIn(kUncompressedRecordings));
INSTANTIATE_TEST_SUITE_P(PassedThrough, Recordings, testing::ValuesIn(kPassedThroughRecordings));
INSTANTIATE_TEST_SUITE_P(Jpeg, Recordings, testing::ValuesIn(kJpegRecordings));
INSTANTIATE_TEST_SUITE_P(Jpeg2000, Recordings, testing::ValuesIn(kJpeg2000Recordings));

TEST(Recording, AFlagTurnsYuvOver)
{
    const Clip clip = MakeClip(Input::Yuy2);
    Session session;
    session.SetCodec(MQZR_FORMAT_JPEG422, 8, MQZR_FLAG_FLIP_YUV);
    session.Feed(clip.type, clip.Samples());
    // The decoded frame is compared with the picture turned over. As an upside-down match stays
    // under 20 dB, the limit of 25 is enough to tell whether the flag took effect.
    EXPECT_GE(Psnr(UpsideDown(clip.pictures[0]), session.Record().Frames(Decoder::Dcmtk).at(0)), kVideoRange);
}

TEST(Recording, JpegFramesAreStoredAsTheyComeAndLabelledByWhatTheyHold)
{
    Clip clip = MakeClip(Input::Jpeg);
    // The type is made to contradict the frames, which hold three samples of 8 bits. The labels
    // checked at the end must come from the JPEG data and not from this 16.
    GetBitmapInfoHeader(clip.type)->biBitCount = 16;
    Session session;
    session.Feed(clip.type, clip.Samples());
    const DicomFile file = session.Record();

    // DICOM stores values of even length, so the expected frames are padded too: 1001 bytes become
    // 1002, 1000 stay. This happens after the recording, so the writer was fed the frames
    // unpadded.
    for (Bytes& frame : clip.frames)
        frame.resize(frame.size() + frame.size() % 2);
    EXPECT_EQ(file.Fragments(), clip.frames);
    EXPECT_EQ(file[tag::SamplesPerPixel], "3");
    EXPECT_EQ(file[tag::BitsAllocated], "8");
}

// A template's labels of its own lossy pixels give way to what the recording's frames are.
TEST(Recording, TheLossyLabelsAreTheRecordingsOwnAndNotTheTemplates)
{
    // The template is itself a lossy file, which makes leftovers visible: in the three rows
    // without loss its labels must be gone, in the two lossy rows they must be replaced.
    const Path lossyTemplate = "/usr/lib/python3/dist-packages/pydicom/data/test_files/JPEG2000.dcm";
    const struct {
        Mode mode;
        const char* syntax;
    } kRows[] = {
        {kUncompressed, kNative},
        {kLosslessJpeg, kLossless},
        {kLosslessJpeg2000, kLossless2000},
        {kJpeg422, kBaseline},
        {{MQZR_FORMAT_JPEG2000, 23}, kLossy2000},
    };
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    // Each row gets a session of its own, so nothing carries over from one codec to the next; only
    // the clip is shared.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.syntax);
        Session session;
        session.SetTemplate(lossyTemplate);
        session.SetCodec(row.mode.format, row.mode.quality);
        session.Feed(clip.type, clip.Samples());
        const DicomFile file = session.Record();
        EXPECT_EQ(file[tag::TransferSyntaxUid], row.syntax);
        ExpectLossyLabelsOfTheFrames(file);
        // The template is of one frame, with the vectors of nuclear medicine and without Laterality.
        EXPECT_THAT(file.Errors({"Energy Window Vector", "Detector Vector", "<Laterality>", "<Number of Frames>"}),
                    testing::IsEmpty());
    }
}

TEST(Recording, Jpeg2000KeepsToItsRatio)
{
    // Noise hardly compresses, so the coder has to use up the size it is allowed. A smooth picture
    // could stay far below it and prove nothing about the ratio.
    const Clip clip = MakeClip(Input::Rgb24BottomUp, Content::Noise, 640, 480);
    Session session;
    session.SetCodec(MQZR_FORMAT_JPEG2000, 10);
    session.Feed(clip.type, clip.Samples());
    // A frame has 640 * 480 * 3 = 921,600 bytes, and a tenth of that is the upper limit of 92,160.
    // The lower limit shows that the allowance is really used, to more than 94 percent. There must
    // be three fragments, and the limits hold for each of them, not for their average.
    EXPECT_THAT(session.Record().Fragments(),
                testing::AllOf(testing::SizeIs(3), testing::Each(testing::SizeIs(
                                                       testing::AllOf(testing::Gt(87'000), testing::Le(92'160))))));
}

} // namespace
} // namespace vorn::test
