#include "common/media/format_blocks.h"
#include "common/media/format_conversion.h"
#include "common/media/input_types.h"
#include "common/media/palette.h"
#include "dshow/media_type_match.h"
#include "tests/common/media/built_type.h"

#include <gmock/gmock.h>

#include <cstring>

namespace vorn::test {
namespace {

using enum PixelFormatCode;
using testing::FieldsAre;

CMediaType Anamorphic(PixelFormatCode code = Yuy2, LONG height = 576)
{
    CMediaType type = Built(code, 720, height);
    Check(SetPictureAspectRatio(type, 16, 9));
    return type;
}

TEST(PixelFormat, BuiltTypesAreRecognisedInBothGenerations)
{
    for (int number = 0; number < static_cast<int>(Unknown); ++number) {
        const auto code = static_cast<PixelFormatCode>(number);
        for (const GUID& formatType : {FORMAT_VideoInfo, FORMAT_VideoInfo2}) {
            const CMediaType type = Built(code, 48, 8, formatType);
            // One bit has no default palette but black and white.
            EXPECT_EQ(GetPixelFormatCode(type), code == Palette1 ? Grey1 : code) << number;
            EXPECT_EQ(IsBottomUpRgb(type), code <= Palette1) << number;
            LONG size = 0;
            EXPECT_EQ(GetFrameSize(type, size), S_OK);
            EXPECT_EQ(type.GetSampleSize(), ULONG(size));
        }
    }
    EXPECT_EQ(GetPixelFormatSubtype(Yvu9), MEDIASUBTYPE_YVU9);
    EXPECT_EQ(GetPixelFormatCode(VideoType(FourCcSubtype("v210"), 6, 2, 20)), V210);
    EXPECT_EQ(GetPixelFormatCode(VideoType(MEDIASUBTYPE_MJPG, 8, 8, 24)), Unknown);
    EXPECT_THAT(GetSamplingMultiples(Y41p), FieldsAre(8, 1));
}

TEST(PixelFormat, MeasuresFrames)
{
    const struct {
        PixelFormatCode code;
        SIZE given;
        Rounding rounding;
        SIZE rounded;
        LONG stride;
        LONG size;
    } cases[] = {
        {Rgb24, {3, -2}, Rounding::Down, {3, -2}, 12, 24},
        {Grey1, {33, 1}, Rounding::Down, {33, 1}, 8, 8},
        {Yuy2, {641, 1}, Rounding::Down, {640, 1}, 1280, 1280},
        {Yuy2, {641, 1}, Rounding::Up, {642, 1}, 1284, 1284},
        {Yv12, {640, -479}, Rounding::Up, {640, -480}, 640, 460'800},
        {P010, {4, 2}, Rounding::Down, {4, 2}, 8, 24},
        {V210, {1920, 1}, Rounding::Down, {1920, 1}, 5120, 5120},
        {V210, {7, 1}, Rounding::Up, {12, 1}, 128, 128},
    };
    FrameGeometry frame{};
    for (const auto& [code, given, rounding, rounded, stride, size] : cases) {
        ASSERT_EQ(GetFrameGeometry(code, given.cx, given.cy, rounding, frame), S_OK);
        EXPECT_THAT(frame, FieldsAre(rounded.cx, rounded.cy, stride, size, testing::_, testing::_));
    }
    EXPECT_EQ(GetFrameGeometry(I420, 2, 1, Rounding::Down, frame), E_INVALIDARG);
    EXPECT_EQ(GetFrameGeometry(Rgb32, 65536, 65536, Rounding::Down, frame), E_INVALIDARG);
    EXPECT_EQ(GetFrameGeometry(Unknown, 2, 2, Rounding::Down, frame), E_INVALIDARG);
}

TEST(FormatBlock, TellsRatesAndRectangles)
{
    CMediaType type = Built(Nv12, 640, -480, FORMAT_VideoInfo2, 333'667);
    EXPECT_TRUE(FixNtscFrameTime(type));
    EXPECT_FALSE(FixNtscFrameTime(type));
    EXPECT_DOUBLE_EQ(GetFrameRate(type), 1e7 / 333'666);
    EXPECT_EQ(FormatAs<VIDEOINFOHEADER>(Built(Rgb24, 4, 4))->dwBitRate, 48u * 8 * 25);
    EXPECT_EQ(FormatAs<VIDEOINFOHEADER>(Built(Rgb24, 4, 4, FORMAT_VideoInfo, 0))->dwBitRate, 0u);

    RECT source{};
    RECT target{};
    EXPECT_FALSE(GetSourceAndTargetRects(type, source, target));
    FormatAs<VIDEOINFOHEADER2>(type)->rcTarget = {10, 0, 110, 1000};
    EXPECT_TRUE(GetSourceAndTargetRects(type, source, target));
    VisibleArea area{};
    ASSERT_EQ(GetVisibleSizeAndStride(type, area), S_OK);
    EXPECT_THAT(area, FieldsAre(FieldsAre(100, 480), 640, 480));

    type.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER2) - 1);
    VideoDimensions dimensions{};
    EXPECT_EQ(GetVisibleSizeAndStride(type, area), E_INVALIDARG);
    EXPECT_EQ(GetVideoDimensions(type, dimensions), E_INVALIDARG);
    type.ResetFormatBuffer();
    EXPECT_EQ(GetVideoDimensions(type, dimensions), E_UNEXPECTED);
    EXPECT_EQ(GetAvgTimePerFrame(type), kDefaultFrameTime);
}

TEST(AspectRatio, GrowsOneSide)
{
    EXPECT_THAT(ExpandToAspectRatio({720, 576}, {16, 9}), FieldsAre(1024, 576));
    EXPECT_THAT(ExpandToAspectRatio({720, -480}, {4, 3}), FieldsAre(720, -540));
    EXPECT_THAT(ExpandToAspectRatio({720, 480}, {0, 3}), FieldsAre(720, 480));
    EXPECT_THAT(ApplyMpegAspect({720, 576}, false, 3), FieldsAre(1024, 576));
    EXPECT_THAT(ApplyMpegAspect({352, 240}, false, 12), FieldsAre(352, 263));
    EXPECT_THAT(ApplyMpegAspect({720, 576}, false, 15), FieldsAre(720, 576));
    EXPECT_THAT(ApplyMpegAspect({720, 576}, true, 4), FieldsAre(221, 100));

    Ratio pixel{};
    ASSERT_EQ(GetPixelAspectRatio(Anamorphic(Yuy2, -576), pixel), S_OK);
    EXPECT_EQ(pixel, (Ratio{64, 45}));
}

TEST(AspectRatio, PassesFromInputToOutput)
{
    CMediaType plain = Built(Rgb24, 720, -576);
    ASSERT_EQ(SetPictureAspectRatio(plain, 5, 4), S_OK);
    EXPECT_EQ(plain.formattype, FORMAT_VideoInfo);
    ASSERT_EQ(ApplyInputAspect(plain, Anamorphic()), S_OK);
    EXPECT_EQ(plain, Built(Rgb24, 1024, -576));
    EXPECT_EQ(plain.GetSampleSize(), 1024u * 576 * 3);

    CMediaType even = Built(Yuy2, 720, 576, FORMAT_VideoInfo2);
    ASSERT_EQ(ApplyInputAspect(even, Built(Rgb24, 721, 576, FORMAT_VideoInfo2)), S_OK);
    EXPECT_TRUE(IsSquarePixelVideo(even));
    ASSERT_EQ(ApplyInputAspect(even, Anamorphic()), S_OK);
    EXPECT_EQ(even, Anamorphic());
    EXPECT_EQ(ApplyInputAspect(even, plain), E_UNEXPECTED);
}

TEST(FormatConversion, KeepsPalettesMasksAndSequenceHeaders)
{
    CMediaType converted;
    for (const PixelFormatCode code : {Palette8, Rgb565, Yuy2}) {
        ASSERT_EQ(ConvertToVideoInfo(Anamorphic(code), converted, false), S_OK);
        EXPECT_TRUE(FormatBlocksEqual(converted, Built(code, 720, 576)));
    }
    ASSERT_EQ(ConvertToVideoInfo(Anamorphic(), converted, true), S_OK);
    EXPECT_EQ(converted, Built(Yuy2, 1024, 576));
    EXPECT_EQ(GetBitmapInfoHeader(converted)->biSizeImage, 1024u * 576 * 2);

    CMediaType mpeg2 = Anamorphic();
    mpeg2.SetFormatType(FORMAT_MPEG2Video);
    mpeg2.ReallocFormatBuffer(132 + 12)[132 + 3] = 0xB3;
    ASSERT_EQ(ConvertMediaTypeToVideoInfo(mpeg2, false), S_OK);
    ASSERT_EQ(mpeg2.cbFormat, 88u + 12);
    EXPECT_EQ(GetBitmapInfoHeader(mpeg2)->biSize, 40u + 12);
    EXPECT_EQ(mpeg2.pbFormat[88 + 3], 0xB3);
}

TEST(FormatConversion, CopiesStayInsideBothBlocks)
{
    const CMediaType first = Built(Palette8, 8, 8);
    CMediaType second = Built(Palette8, 8, 8, FORMAT_VideoInfo2);
    Bytes block(second.cbFormat);
    ASSERT_EQ(GetVideoInfoHeader2(first, block, true), S_OK);
    EXPECT_TRUE(std::ranges::equal(block, FormatBlock(second)));
    EXPECT_EQ(GetVideoInfoHeader(second, std::span(block).first(first.cbFormat - 1), true), E_INVALIDARG);

    GetBitmapInfoHeader(second)->biSize = 0xFFFF'FFF0;
    block.assign(block.size(), 0xEE);
    ASSERT_EQ(GetVideoInfoHeader(second, block, true), S_OK);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(block.data())->bmiHeader.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(block[sizeof(VIDEOINFOHEADER)], 0xEE);
    EXPECT_FALSE(HasPaletteRoom(second));

    CMediaType grey = Built(Grey8, 8, 8);
    CMediaType cramped = grey;
    cramped.ReallocFormatBuffer(cramped.cbFormat - 1);
    EXPECT_EQ(CopyPaletteBetweenTypes(cramped, first), E_INVALIDARG);
    EXPECT_EQ(CopyPaletteBetweenTypes(grey, cramped), E_INVALIDARG);
    ASSERT_EQ(CopyPaletteBetweenTypes(grey, first), S_OK);
    EXPECT_TRUE(FormatBlocksEqual(grey, first));
}

TEST(Palette, GreyMayBeOffTheRampByTwo)
{
    const CMediaType type = Built(Grey8, 8, 8);
    GetPalettePointer(type)[100] = {102, 102, 102, 0};
    EXPECT_EQ(GetPixelFormatCode(type), Grey8);
    GetPalettePointer(type)[100] = {103, 103, 103, 0};
    EXPECT_EQ(GetPixelFormatCode(type), Palette8);

    EXPECT_THAT(DefaultPalette(8, false)[0b011'110'01], FieldsAre(85, 219, 109, 0));
    EXPECT_THAT(DefaultPalette(4, false)[9], FieldsAre(0, 0, 255, 0));
}

TEST(InputTypes, AcceptOnlyWhatTheMaskNames)
{
    CMediaType oddMasks = VideoType(MEDIASUBTYPE_RGB32, 8, 8, 32, 0, Bytes(12, 0xFF));
    GetBitmapInfoHeader(oddMasks)->biCompression = BI_BITFIELDS;
    const struct {
        CMediaType type;
        unsigned acceptedBy;
    } cases[] = {
        {Built(Rgb24, 8, 8), kAcceptRgb24},
        {Built(Rgb32, 8, 8), kAcceptRgb32},
        {Built(Uyvy, 8, 8), kAcceptUyvy},
        {Built(Yv12, 8, 8), kAcceptYv12},
        {VideoType(FourCcSubtype("YUYV"), 8, 8, 16), kAcceptYuyv},
        {Built(Iyu2, 8, 8), kAcceptIyu2},
        {Built(Grey8, 8, 8), kAcceptGreyRgb8 | kAcceptRgb8},
        {Built(Palette8, 8, 8), kAcceptRgb8},
        {Built(Rgb555, 8, 8), kAcceptRgb555},
        {Built(Rgb565, 8, 8), kAcceptRgb565},
        {VideoType(MEDIASUBTYPE_RGB565, 8, 8, 16), 0},
        {Built(Argb32, 8, 8), kAcceptRgb32},
        {oddMasks, 0},
        {Built(Yuy2, 8, 7), kAcceptYuy2},
        {VideoType(MEDIASUBTYPE_YUY2, 7, 8, 16), 0},
        {VideoType(MEDIASUBTYPE_YV12, 8, 7, 12), 0},
        {Built(Grey12, 8, 8), kAcceptGrey12},
        {Built(Grey16, 8, 8), kAcceptGrey16},
    };
    for (const auto& [type, acceptedBy] : cases) {
        unsigned accepting = 0;
        for (unsigned bit = 1; bit < kAcceptAllVideo; bit <<= 1)
            accepting |= CheckVideoInputType(type, bit, FormatKind::VideoInfo) == S_OK ? bit : 0;
        EXPECT_EQ(accepting, acceptedBy);
    }
    EXPECT_EQ(CheckVideoInputType(Anamorphic(), kAcceptYuy2, FormatKind::VideoInfo), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(CheckVideoInputType(Anamorphic(), kAcceptYuy2, FormatKind::Either), S_OK);
    EXPECT_EQ(CheckVideoInputType(Built(Rgb24, 8, 8), kAcceptRgb24, FormatKind::VideoInfo2), VFW_E_TYPE_NOT_ACCEPTED);

    CMediaType audio;
    Check(CreateAudioMediaType({WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0}, audio));
    EXPECT_EQ(CheckAudioInputType(audio, kAcceptPcm), S_OK);
    audio.SetSubtype(MEDIASUBTYPE_MPEG1Payload);
    EXPECT_EQ(CheckAudioInputType(audio, kAcceptPcm), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(CheckAudioInputType(audio, kAcceptAnyAudio), S_OK);
}

TEST(InputTypes, TellGuidFamilies)
{
    GUID iso{};
    std::memcpy(&iso, "avc1ISOMEDIATYPE", sizeof iso);
    EXPECT_EQ(GetGuidFamily(iso), GuidFamily::IsoMedia);
    EXPECT_EQ(GetGuidFamily(MEDIASUBTYPE_YUY2), GuidFamily::FourCc);
    EXPECT_EQ(GetGuidFamily(MEDIASUBTYPE_RGB24), GuidFamily::Other);
    EXPECT_TRUE(IsNullGuid(nullptr) && IsNullGuid(&GUID_NULL) && !IsNullGuid(&iso));
}

} // namespace
} // namespace vorn::test
