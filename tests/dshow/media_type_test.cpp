/*
 * Checks how media types for video and audio are compared, partially matched, converted, copied
 * and built. Small helpers build or change one type, so that a case states just its difference
 * from a plain 720 x 576 picture. The tests then pair types whose bytes differ although they
 * describe the same picture, and types whose format block is too short for what it claims to hold.
 * The copy test expects exact counts of live COM objects, so nothing else in the process may hold
 * one while it runs.
 */
#include "dshow/media_type_match.h"
#include "tests/support/test_filters.h"

#include <gtest/gtest.h>
#include <mmreg.h>

#include <functional>

namespace vorn::test {
namespace {

using Edit = std::function<void(VIDEOINFOHEADER&)>;

// The type comes in by value, so the caller's own stays as it was. Its format block must hold a
// VIDEOINFOHEADER.
CMediaType Edited(CMediaType type, const Edit& edit)
{
    edit(*FormatAs<VIDEOINFOHEADER>(type));
    return type;
}

CMediaType Resized(CMediaType type, ULONG length)
{
    type.ReallocFormatBuffer(length);
    return type;
}

// The same picture in a VIDEOINFOHEADER2.
CMediaType WithAspect(const CMediaType& plain, DWORD x, DWORD y)
{
    constexpr size_t kGrowth = sizeof(VIDEOINFOHEADER2) - sizeof(VIDEOINFOHEADER);
    // The first 48 bytes, up to bmiHeader, are laid out alike in both structures and stay in
    // place.
    CMediaType type = Resized(plain, plain.cbFormat + kGrowth);
    type.SetFormatType(FORMAT_VideoInfo2);
    // These 24 bytes still hold the start of the old bitmap header, so they are cleared to give
    // the new fields a known value.
    std::fill_n(type.pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader), kGrowth, 0);
    // Read from `plain`, because the header in `type` has just been partly cleared. A palette
    // behind the header moves along with it.
    std::ranges::copy(GetBitmapInfoBytes(plain), GetBitmapInfoBytes(type).begin());
    FormatAs<VIDEOINFOHEADER2>(type)->dwPictAspectRatioX = x;
    FormatAs<VIDEOINFOHEADER2>(type)->dwPictAspectRatioY = y;
    return type;
}

// Frame times count units of 100 ns: 400'000 is 40 ms, or 25 frames a second.
CMediaType Pal(REFGUID subtype = MEDIASUBTYPE_RGB24, int height = 576, REFERENCE_TIME frameTime = 400'000)
{
    return VideoType(subtype, 720, height, 24, frameTime);
}

CMediaType Grey(const Bytes& description)
{
    // 96 is the 40-byte header plus a 56-byte description. With an empty description the header
    // claims 56 bytes that the block lacks.
    return Edited(VideoType(FourCcSubtype(kFourCcGrey), 8, 8, 16, 0, description),
                  [](auto& info) { info.bmiHeader.biSize = 96; });
}

TEST(MediaType, ComparesVideoByWhatItDescribes)
{
    const GUID rgb = MEDIASUBTYPE_RGB24;
    const GUID yuy2 = MEDIASUBTYPE_YUY2;
    const auto source = [](RECT rect) { return Edited(Pal(), [&](auto& info) { info.rcSource = rect; }); };
    const CMediaType greyCutShort = Edited(Grey({}), [](auto& info) { info.dwBitRate = 1; });
    // 720 x 576 is 5:4, so an aspect of 5:4 means square pixels and 16:9 does not. A
    // VIDEOINFOHEADER takes 88 bytes: a block of 200 only adds a tail, while one of 80 loses part
    // of the header. The difference of the extreme frame times does not fit in 64 bits.
    const struct {
        const char* name;
        CMediaType a;
        CMediaType b;
        bool equal;
    } cases[] = {
        {"YUV has no row order", Pal(yuy2), Pal(yuy2, -576), true},
        {"RGB has", Pal(), Pal(rgb, -576), false},
        {"subtype", Pal(), Pal(MEDIASUBTYPE_RGB32), false},
        {"image size", Pal(), Edited(Pal(), [](auto& info) { info.bmiHeader.biSizeImage = 0; }), true},
        {"default frame time", Pal(rgb, 576, 0), Pal(rgb, 576, 333'334), true},
        {"frame time", Pal(rgb, 576, 333'333), Pal(rgb, 576, 333'335), false},
        {"extreme frame times", Pal(rgb, 576, LLONG_MAX), Pal(rgb, 576, LLONG_MIN), false},
        {"whole frame", Pal(), source({0, 0, 720, 576}), true},
        {"part of the frame", Pal(), source({8, 0, 720, 576}), false},
        {"square pixels", Pal(), WithAspect(Pal(), 5, 4), true},
        {"wide pixels", Pal(), WithAspect(Pal(), 16, 9), false},
        {"longer block", Pal(), Resized(Pal(), 200), true},
        {"block cut short", Pal(), Resized(Pal(), 80), false},
        {"grey description", Grey(Bytes(56, 1)), Grey(Bytes(56, 2)), false},
        {"grey description missing", Grey(Bytes(56, 0)), greyCutShort, false},
        {"no format", CMediaType(MEDIATYPE_Stream), CMediaType(MEDIATYPE_Stream), true},
    };
    for (const auto& [name, a, b, equal] : cases) {
        EXPECT_EQ(a == b, equal) << name;
        // The operands are swapped, so this also holds the comparison to being symmetric.
        EXPECT_EQ(b != a, !equal) << name;
    }
}

TEST(MediaType, MatchesPartialTypes)
{
    EXPECT_TRUE(Pal().MatchesPartial(CMediaType(MEDIATYPE_Video)));
    EXPECT_FALSE(Pal().MatchesPartial(CMediaType(MEDIATYPE_Video, MEDIASUBTYPE_YUY2)));
    // Stricter than ==, which accepts the same longer block in the test above.
    EXPECT_FALSE(Pal().MatchesPartial(Resized(Pal(), 200)));
    EXPECT_TRUE(Pal().MatchesPartial(WithAspect(Pal(), 720, 576)));
    EXPECT_TRUE(WithAspect(Pal(), 5, 4).MatchesPartial(Pal()));
    EXPECT_FALSE(WithAspect(Pal(), 16, 9).MatchesPartial(Pal()));
    EXPECT_TRUE(IsSquarePixelVideo(Pal()));

    CMediaType mpeg2 = WithAspect(Pal(), 5, 4);
    mpeg2.SetFormatType(FORMAT_MPEG2Video);
    // One byte short of the structure that the format type promises, so the block must not be read
    // as one.
    EXPECT_FALSE(Pal().MatchesPartial(Resized(mpeg2, sizeof(MPEG2VIDEOINFO) - 1)));
    EXPECT_TRUE(Pal().MatchesPartial(Resized(mpeg2, sizeof(MPEG2VIDEOINFO))));
}

TEST(MediaType, ConvertsAPaletteOnlyWhenItIsInsideTheBlock)
{
    const CMediaType paletted = VideoType(MEDIASUBTYPE_RGB8, 8, 8, 8, 0, Bytes(1024, 7));
    CMediaType extended = Resized(WithAspect(paletted, 1, 1), 2000);
    // The palette ends at 112 + 1024 = 1136, so these bytes are a tail that must not affect the
    // comparison below.
    std::fill(extended.pbFormat + 1200, extended.pbFormat + 2000, 0xEE);
    CMediaType converted;
    ASSERT_TRUE(CopyMediaTypeAsVideoInfo(extended, converted));
    EXPECT_EQ(converted.formattype, FORMAT_VideoInfo);
    EXPECT_TRUE(FormatBlocksEqual(converted, Resized(paletted, 2000 - 24)));

    // Four times this count is 0 in 32 bits.
    GetBitmapInfoHeader(extended)->biClrUsed = 0x4000'0000;
    // A size worked out in 32 bits would make this palette seem empty and let it pass.
    EXPECT_FALSE(CopyMediaTypeAsVideoInfo(extended, converted));
}

TEST(MediaType, CopiesHoldTheirOwnBlockAndReference)
{
    {
        CMediaType original = Pal();
        // Detach gives up the reference without releasing it, so `original` now owns it.
        original.pUnk = ComPtr<IBaseFilter>(MakeCom<TestFilter>()).Detach();
        const MediaTypePtr copy(CreateMediaType(original));
        // Drops the block and the reference of `original`; the filter lives on only if the copy
        // took a reference of its own.
        original = CMediaType();
        EXPECT_EQ(CUnknown::ObjectsActive(), 1);
        EXPECT_EQ(CMediaType(*copy), Pal());
    }
    EXPECT_EQ(CUnknown::ObjectsActive(), 0);
}

TEST(MediaType, DescribesWaveFormats)
{
    // The plain record has no cbSize; what lies there is not to be believed.
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 48'000, 192'000, 4, 16, 999};
    CMediaType type;
    ASSERT_EQ(CreateAudioMediaType(pcm, type), S_OK);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_PCM);
    EXPECT_EQ(type.GetSampleSize(), 4u);
    ASSERT_EQ(type.cbFormat, sizeof pcm);
    EXPECT_EQ(FormatAs<WAVEFORMATEX>(type)->cbSize, 0);

    // The 22 is what the extensible record adds: 40 bytes less the 18 of WAVEFORMATEX. The subtype
    // must come from the record's own GUID, not from the format tag.
    const WAVEFORMATEXTENSIBLE extensible{{WAVE_FORMAT_EXTENSIBLE, 6, 48'000, 0, 0, 32, 22}, {}, 0, FourCcSubtype(3)};
    ASSERT_EQ(CreateAudioMediaType(extensible.Format, type), S_OK);
    EXPECT_EQ(type.subtype, FourCcSubtype(3));
    EXPECT_EQ(type.cbFormat, sizeof extensible);
}

} // namespace
} // namespace vorn::test
