/*
 * Puts values into one writer through its automation properties and reads them back to find which
 * it takes, which it refuses and with what result. Each test gets a new writer on an empty
 * registry from the fixture, so expected defaults such as a factor of 0 hold whatever ran before.
 * The spy collects the message boxes a refusal raises, in order, so the tests can count them and
 * read their text. Where the answer depends on the input, a source is connected first and the same
 * property is asked again.
 */
#include "dshow/fourcc.h"
#include "tests/dicomwriter/automation/linked_writer.h"

namespace vorn::test {
namespace {

using Properties = LinkedWriter;

// Entries are blue, green, red and a spare byte, as in an RGBQUAD. Palette(0) is a plain grey
// ramp; Palette(9) differs from it in one byte, its first entry being 0, 0, 9, 0, which is enough
// to make the palette a coloured one.
Bytes Palette(std::uint8_t redOfFirst)
{
    Bytes palette;
    for (int index = 0; index < kPaletteSize; ++index)
        palette.insert(palette.end(), {BYTE(index), BYTE(index), index == 0 ? redOfFirst : BYTE(index), 0});
    return palette;
}

// Follows one accepted name through a row of refusals. A missing file and a wrong file leave the
// name alone, while an empty or null name clears it.
TEST_F(Properties, OnlyADicomFileBecomesTheTemplate)
{
    IVXDicWrt& writer = *m_writer.properties;
    const auto current = [&] { return GetText(m_writer.properties, &IVXDicWrt::get_DICOMTemplateFile); };
    const Path good = MakeTemplate("good.dcm");
    ASSERT_EQ(writer.put_DICOMTemplateFile(good.c_str()), S_OK);

    // A file that is not there is reported by its number alone, 3000, without a message box.
    EXPECT_EQ(writer.put_DICOMTemplateFile((m_scratch / "missing").c_str()), 3000);
    EXPECT_TRUE(m_spy.boxes.empty());
    // The marker ends at byte 132. These files miss it in three ways: 100 bytes stop before it,
    // 131 bytes lack its last letter, and 200 bytes are long enough but hold something else there.
    for (const std::string& contents : {std::string(100, 'x'), std::string(128, 'x') + "DIC", std::string(200, 'x')}) {
        WriteText(m_scratch / "bad", contents);
        EXPECT_EQ(writer.put_DICOMTemplateFile((m_scratch / "bad").c_str()), 3001);
    }
    ASSERT_EQ(m_spy.boxes.size(), 3U);
    EXPECT_EQ(m_spy.boxes[0].text, L"The input template file is not a DICOM file\nor can't read file");
    EXPECT_EQ(current(), good);

    // The empty name gives the same 3000 as a missing file, yet it does take effect: the name is
    // gone afterwards.
    EXPECT_EQ(writer.put_DICOMTemplateFile(L""), 3000);
    EXPECT_EQ(current(), L"");
    // Puts the name back, so that the null below has something to clear.
    writer.put_DICOMTemplateFile(good.c_str());
    EXPECT_EQ(writer.put_DICOMTemplateFile(nullptr), S_OK);
    EXPECT_EQ(current(), L"");
}

// The limit is 259 characters, which with the closing zero fill a buffer of 260. The refusal is
// S_FALSE, a success code, so a caller that tests only for failure does not notice it.
TEST_F(Properties, ANameOf260CharactersIsRefusedAloud)
{
    const std::wstring longest(259, L'n');
    EXPECT_EQ(m_writer.properties->put_OutputFileName(longest.c_str()), S_OK);
    EXPECT_EQ(m_writer.properties->put_OutputFileName((longest + L"n").c_str()), S_FALSE);
    // No such file exists, but the answer is S_FALSE and not 3000: the length is checked before
    // the file is looked for.
    EXPECT_EQ(m_writer.properties->put_DICOMTemplateFile((longest + L"n").c_str()), S_FALSE);

    EXPECT_EQ(GetText(m_writer.properties, &IVXDicWrt::get_OutputFileName), longest);
    ASSERT_EQ(m_spy.boxes.size(), 2U);
    EXPECT_EQ(m_spy.boxes[1].text, L"File name exceeds 260 character");
}

// The set of classes taken depends on the connected input. Of the candidates, 98 is taken both
// without an input and with an MPEG-2 stream, and 38 in neither case.
TEST_F(Properties, TheClassMustSuitTheInput)
{
    const auto accepted = [&] {
        std::vector<int> classes;
        for (const int candidate : {0, 3, 7, 15, 17, 36, 37, 38, 39, 96, 97, 98, 65535}) {
            const HRESULT hr = m_writer.properties->put_DefaultDICOMClass(candidate);
            // The value read back decides whether a candidate was taken, and the result code must
            // agree with it. This works because no candidate equals the value held just before it
            // is put.
            const bool taken = Get(m_writer.properties, &IVXDicWrt::get_DefaultDICOMClass) == candidate;
            EXPECT_EQ(hr, taken ? S_OK : S_FALSE) << candidate;
            if (taken)
                classes.push_back(candidate);
        }
        return classes;
    };
    EXPECT_EQ(accepted(), (std::vector{3, 7, 15, 17, 96, 97, 98, 65535}));
    EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_IsMPEG2Stream), VARIANT_FALSE);

    Connect(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM));
    EXPECT_EQ(accepted(), (std::vector{36, 37, 39, 98}));
    EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_IsMPEG2Stream), VARIANT_TRUE);
}

// Format and factor together stand for one compression, so lossy and lossless share a format and
// differ in the factor. With 40 set before, COMP_JPEG422 keeps 40 and COMP_LOSSLESSJPEG turns it
// into 0, both in format 10. A factor of 0 or below gives way to a default when a lossy kind is
// put: 0 becomes 25, and -9 becomes 2.
TEST_F(Properties, EachCompressionReadsBackAsItWasPut)
{
    const struct {
        int factorBefore, compression, format, factor;
    } kCases[] = {
        {0, COMP_JPEG422, 10, 25},   {40, COMP_JPEG422, 10, 40},   {40, COMP_LOSSLESSJPEG, 10, 0},
        {-9, COMP_JPEG2000, 164, 2}, {40, COMP_JPEG2000, 164, 40}, {40, COMP_LOSSLESSJPEG2000, 164, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(&row - kCases);
        ASSERT_EQ(m_writer.codec->put_QFactor(row.factorBefore), S_OK);
        ASSERT_EQ(m_writer.properties->put_CompressionFormat(row.compression), S_OK);
        EXPECT_EQ(Get(m_writer.codec, &IMQZREncoderOption::get_Format), row.format);
        EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_CompressionFormat), row.compression);
        EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_CompressionQuality), row.factor);
    }

    // Starts at a value no getter here would give, to show at the end that the two failing getters
    // wrote nothing.
    int value = -1;
    m_writer.properties->put_CompressionFormat(COMP_UNCOMPRESSED);
    EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_CompressionFormat), COMP_UNCOMPRESSED);
    EXPECT_EQ(m_writer.properties->get_CompressionQuality(&value), E_INVALIDARG);
    // The codec interface can set a format that none of the compression constants describes; the
    // property then fails instead of naming a near one.
    m_writer.codec->put_Format(MQZR_FORMAT_JPEG411);
    EXPECT_EQ(m_writer.properties->get_CompressionFormat(&value), E_FAIL);
    EXPECT_EQ(value, -1);
}

TEST_F(Properties, BadArgumentsChangeNothing)
{
    IVXDicWrt& writer = *m_writer.properties;
    IMQZREncoderOption& codec = *m_writer.codec;
    // The calls run in the order written, all before the first check, and the checks at the end
    // look for traces of any of them. The factor is tried just outside its range, -10 and 256; -9
    // is taken in the test above.
    const HRESULT outOfRange[] = {
        writer.put_CompressionFormat(5),
        writer.put_CompressionQuality(1),
        writer.put_CompressionQuality(256),
        writer.put_MPEG2DicomCompatibilityOption(MPEG2DicomCompatibilityConstants(3)),
        codec.put_Format(1164),
        codec.put_QFactor(-10),
        codec.put_QFactor(256),
        writer.get_DefaultDICOMClass(nullptr),
        writer.get_InputPinStreamingState(nullptr),
        writer.get_DicomDSPtr(nullptr),
        m_writer.common->get_InputPinStreamType(0, nullptr),
        m_writer.common->WriteToMemory(nullptr, nullptr),
    };
    for (const HRESULT& result : outOfRange)
        EXPECT_EQ(result, E_INVALIDARG) << &result - outOfRange;

    // These getters and loaders answer a null with E_POINTER, where the ones above answer
    // E_INVALIDARG. Clients can tell the two apart, so a shared null check would change behaviour.
    const HRESULT nullPointers[] = {
        writer.get_CompressionFormat(nullptr),    writer.get_CompressionQuality(nullptr),
        writer.get_IsMPEG2Stream(nullptr),        codec.get_FormatMask(nullptr),
        codec.get_FilterState(nullptr),           m_writer.common->get_InputPinName(0, nullptr),
        m_writer.common->get_InWidth(0, nullptr), m_writer.common->get_IsVORNInputPinConnected(0, nullptr),
        m_writer.common->LoadFromMemory(nullptr), m_writer.common->ImportSettings(nullptr),
    };
    for (const HRESULT& result : nullPointers)
        EXPECT_EQ(result, E_POINTER) << &result - nullPointers;

    EXPECT_EQ(writer.get_OutputFileName(nullptr), S_FALSE);
    EXPECT_EQ(m_writer.persist->IsDirty(), S_FALSE);
    EXPECT_EQ(Get(m_writer.codec, &IMQZREncoderOption::get_QFactor), 0);
}

// The mask is 244 with no input and falls to what the connected input allows: 240 and 4 are its
// two parts, since 240 + 4 = 244. The two 8-bit inputs differ only in the palette, and the
// coloured one leaves 0.
TEST_F(Properties, TheFormatMaskFollowsTheInput)
{
    EXPECT_EQ(Get(m_writer.codec, &IMQZREncoderOption::get_FormatMask), 244);
    const std::pair<CMediaType, LONG> inputs[] = {
        {VideoType(MEDIASUBTYPE_RGB24, 4, 4, 24), 244},
        {VideoType(MEDIASUBTYPE_RGB8, 4, 4, 8, 0, Palette(0)), 244},
        {VideoType(MEDIASUBTYPE_RGB8, 4, 4, 8, 0, Palette(9)), 0},
        {VideoType(FourCcSubtype("VGRY"), 4, 4, 16), 240},
        {VideoType(FourCcSubtype("UYVY"), 4, 4, 16), 4},
        {VideoType(FourCcSubtype("MJPG"), 4, 4, 24), 0},
    };
    for (const auto& input : inputs) {
        Connect(input.first);
        EXPECT_EQ(Get(m_writer.codec, &IMQZREncoderOption::get_FormatMask), input.second) << &input - inputs;
    }

    LONG mask = 0;
    Connect(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM));
    // The pointer is valid here; the E_POINTER comes from the input being a stream and not video.
    EXPECT_EQ(m_writer.codec->get_FormatMask(&mask), E_POINTER);
}

} // namespace
} // namespace vorn::test
