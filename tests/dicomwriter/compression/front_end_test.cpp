// What the front end does beyond the formats that the pin lets through.
#include "dicomwriter/binder/loader.h"
#include "dicomwriter/compression/front_end.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace vorn::test {
namespace {

BitmapFormat Format(DWORD compression, WORD bits, std::vector<RGBQUAD> colours = {})
{
    return {{sizeof(BITMAPINFOHEADER), 126, -93, 1, bits, compression, 0, 0, 0, 0, 0}, {}, std::move(colours)};
}

CodecContext Context(int format, int quality, unsigned flags = 0)
{
    CodecContext context;
    context.settings = {.Format = format, .QFactor = quality, .Flags = flags};
    return context;
}

TEST(FrontEnd, TellsTheSizeOfItsOutputFormatOrWhyThereIsNone)
{
    const struct {
        CodecContext context;
        BitmapFormat in;
        LONG answer;
    } rows[] = {
        {Context(MQZR_FORMAT_JPEG422, 9), Format(BI_RGB, 32), 64},
        {Context(MQZR_FORMAT_JPEG422, 9), Format(kFourCcGrey, 12), 64},
        {Context(MQZR_FORMAT_VORN, 9), Format(kUyvy, 16), 60},
        {Context(MQZR_FORMAT_LOSSLESS_JPEG, 0), Format(BI_RGB, 8, GreyRamp()), 40 + 1024},
        {Context(MQZR_FORMAT_JPEG422, 9, MQZR_FLAG_DISABLED), Format(BI_RGB, 24), ICERR_UNSUPPORTED},
        {Context(MQZR_FORMAT_JPEG422, 9), Format(BI_RGB, 8, {{1, 2, 3, 0}}), ICERR_BADFORMAT},
        {Context(MQZR_FORMAT_JPEG422, 9), Format(BI_RGB, 16), ICERR_BADFORMAT},
        {Context(MQZR_FORMAT_JPEG422, 9), Format(kFourCcGrey, 16), ICERR_BADFORMAT},
        {Context(MQZR_FORMAT_JPEG422, 0), Format(kYuy2, 16), ICERR_BADFORMAT},
        {Context(MQZR_FORMAT_JPEG422, 9), Format(kMotionJpeg, 24), ICERR_BADFORMAT},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CompressGetFormat(row.context, &row.in, nullptr), row.answer) << "row " << &row - rows;
}

TEST(FrontEnd, TakesOnlyAnOutputThatSuitsTheInput)
{
    const CodecContext context = Context(MQZR_FORMAT_JPEG411, 9);
    const BitmapFormat in = Format(kYuy2, 16);
    BitmapFormat out;
    ASSERT_EQ(CompressGetFormat(context, &in, &out), ICERR_OK);
    EXPECT_THAT(out.jpegInfo, testing::ElementsAre(24, 0, 2, 8, 2, 2));
    EXPECT_EQ(out.header.biSizeImage, 2U * 380 * 93);
    EXPECT_EQ(CompressQuery(context, &in, &out), ICERR_OK);
    EXPECT_EQ(CompressQuery(context, nullptr, &out), ICERR_BADFORMAT);

    void (*const spoilers[])(BITMAPINFOHEADER&) = {
        [](auto& header) { header.biSize = 40; },
        [](auto& header) { header.biCompression = BI_RGB; },
        [](auto& header) { header.biHeight = -header.biHeight; },
        [](auto& header) { header.biBitCount = 8; },
    };
    for (const auto spoil : spoilers) {
        BitmapFormat spoiled = out;
        spoil(spoiled.header);
        EXPECT_EQ(CompressQuery(context, &in, &spoiled), ICERR_BADFORMAT);
    }
}

TEST(FrontEnd, TheOutputsFourCcDecidesTheSettings)
{
    const struct {
        DWORD compression;
        int format, quality, newFormat, newQuality;
    } rows[] = {
        {kJpeg, MQZR_FORMAT_VORN, -4, MQZR_FORMAT_JPEG422, 30},
        {FourCc("VJ11"), MQZR_FORMAT_JPEG444, 0, MQZR_FORMAT_JPEG411, 2},
        {FourCc("VJ44"), MQZR_FORMAT_JPEG422, 77, MQZR_FORMAT_JPEG444, 77},
        {kLosslessJpeg, MQZR_FORMAT_JPEG422, 77, MQZR_FORMAT_LOSSLESS_JPEG, 0},
        {FourCc("VORN"), MQZR_FORMAT_JPEG422, 0, MQZR_FORMAT_VORN, -5},
    };
    for (const auto& row : rows) {
        MQZRCodecSettings settings{.Format = row.format, .QFactor = row.quality};
        EXPECT_EQ(SelectOutputCompression(settings, row.compression, false), ICERR_OK);
        EXPECT_EQ(std::pair(settings.Format, settings.QFactor), std::pair(row.newFormat, row.newQuality));
    }

    SystemSpy spy;
    MQZRCodecSettings settings;
    EXPECT_EQ(SelectOutputCompression(settings, BI_RGB, false), ICERR_UNSUPPORTED);
    EXPECT_EQ(spy.debugger, "MQZR Codec - unrecognized output format!\r\n");
}

TEST(FrontEnd, CompressesAGreyPaletteAsItsValues)
{
    const Session installed;
    const Clip clip = MakeClip(Input::Grey8TopDown);
    std::vector<RGBQUAD> inverted = GreyRamp();
    std::ranges::reverse(inverted);
    const BitmapFormat in = Format(BI_RGB, 8, inverted);
    BitmapFormat out;
    CodecContext begun = Context(MQZR_FORMAT_JPEG444, 2);
    ASSERT_EQ(CompressGetFormat(begun, &in, &out), ICERR_OK);
    ASSERT_EQ(CompressBegin(begun, in, out, false), ICERR_OK);

    CodecContext copy = begun;
    EXPECT_EQ(CompressEnd(begun), ICERR_OK);
    EXPECT_EQ(CompressEnd(begun), ICERR_ERROR);
    Bytes buffer;
    ByteSpan frame;
    ASSERT_EQ(Compress(CLoader(), copy, in, out, clip.frames[0].data(), buffer, frame), ICERR_OK);

    WriteBytes(installed.scratch / "frame.jpg", frame);
    RunTool({"cd", installed.scratch.Folder(), "&& djpeg frame.jpg >frame.pgm"});
    Image expected = clip.pictures[0];
    for (std::uint16_t& sample : expected.samples)
        sample = 255 - sample;
    EXPECT_GE(Psnr(expected, ReadPnm(installed.scratch / "frame.pgm")), 40);
}

} // namespace
} // namespace vorn::test
