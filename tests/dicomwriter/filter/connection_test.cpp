// Which types the pin takes, and what it makes of them.
#include "dshow/video_format.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"

#include <gmock/gmock.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>

namespace vorn::test {
namespace {

// The tests declare every recorded grey type with 16 bits per pixel, whatever number of bits is
// really used: a depth of 12 is refused below, while 12 used bits are stated through the extension
// instead.
constexpr GUID kGrey = FourCcSubtype("VGRY");

// Copied byte for byte behind the bitmap header, so order and widths are the layout: six 4-byte
// integers, two doubles from offset 24, the flags at 40. Reordering a member would shift what the
// pin reads.
struct GreyExtension {
    // The rows below fill these by position, with the window's width before its centre: in {0, 11,
    // 5, 4000, 400, 40, ...} the width is 400 and the centre 40.
    std::int32_t lowBit, highBit, smallestValue, largestValue, windowWidth, windowCentre;
    double rescaleIntercept, rescaleSlope;
    // Decides which values count. With 4, the bit range and the smallest and largest values reach
    // the file, but window and rescaling stay at their defaults; with 7 they all come through.
    std::uint32_t flags;
};

// The extended block, with an inverting look-up table of the given size.
CMediaType ExtendedGrey(const GreyExtension& extension, DWORD tableSize = 0)
{
    constexpr std::size_t kExtensionSize = 56;
    // There is room for 65536 entries of four bytes whatever tableSize says, so a type can count
    // more entries than it carries.
    Bytes tail(kExtensionSize + 4 * 65536);
    std::memcpy(tail.data(), &extension, sizeof extension);
    // The four bytes of an entry share one value, falling from 255 to 0 over the table: with 256
    // entries, entry 0 gives 255 and entry 255 gives 0; with 65536, each value lasts for 256
    // entries. The max avoids a division by zero when there is no table.
    for (std::size_t at = kExtensionSize; at < tail.size(); ++at)
        tail[at] = static_cast<std::uint8_t>(~((at - kExtensionSize) / 4 * 256 / std::max<DWORD>(tableSize, 1)));

    // The samples of the Grey16 clip are sent under this type, so its 126 by 93 pixels must match
    // that clip.
    CMediaType type = VideoType(kGrey, 126, 93, 16, 40 * kMillisecond, tail);
    // The extension counts as part of the header, which puts the colour table after it.
    GetBitmapInfoHeader(type)->biSize += kExtensionSize;
    GetBitmapInfoHeader(type)->biClrUsed = tableSize;
    return type;
}

// The type is taken by value, so the caller's stays as it was. The header refers into the copy's
// format block; a change that drops the block must not touch the header afterwards.
template <class Change>
CMediaType With(CMediaType type, Change change)
{
    change(type, *GetBitmapInfoHeader(type));
    return type;
}

TEST(Connection, TypesThatCannotBeRecordedAreRefused)
{
    const CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24);
    const CMediaType palette = VideoType(MEDIASUBTYPE_RGB8, 64, 48, 8, 0, Bytes(1024));
    // Some rows sit on a limit or an overflow. 65536 is one more than DICOM's 16-bit Rows and
    // Columns can hold, and a negative height means top-down rows, so its magnitude counts. In 32
    // bits, 0x40000001 entries of four bytes wrap to 4 bytes, and a biSize of 0xFFFFFFF0 plus the
    // 1024 palette bytes wraps to 0x3F0; either would seem to fit the block. High bit 40 does not
    // exist in a 16-bit sample.
    const std::pair<const char*, CMediaType> refused[] = {
        {"audio", CMediaType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)},
        {"another stream", CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_Avi)},
        {"another subtype", VideoType(MEDIASUBTYPE_RGB32, 64, 48, 32)},
        {"another format type", With(rgb, [](auto& type, auto&) { type.formattype = FORMAT_VideoInfo2; })},
        {"no block", With(rgb, [](auto& type, auto&) { type.ResetFormatBuffer(); })},
        {"short block", With(rgb, [](auto& type, auto&) { --type.cbFormat; })},
        {"depth of another subtype", VideoType(MEDIASUBTYPE_RGB24, 64, 48, 32)},
        {"run-length coded", With(palette, [](auto&, auto& header) { header.biCompression = BI_RLE8; })},
        {"no columns", VideoType(MEDIASUBTYPE_RGB24, 0, 48, 24)},
        {"no rows", VideoType(MEDIASUBTYPE_RGB24, 64, 0, 24)},
        {"too wide", VideoType(MEDIASUBTYPE_RGB24, 65536, 1, 24)},
        {"too high", VideoType(MEDIASUBTYPE_RGB24, 1, -65536, 24)},
        {"half a pixel pair", VideoType(FourCcSubtype("UYVY"), 63, 48, 16)},
        {"short palette", With(palette, [](auto& type, auto&) { --type.cbFormat; })},
        {"palette beyond the block", With(palette, [](auto&, auto& header) { header.biSize = 0xFFFFFFF0; })},
        {"12-bit grey", VideoType(kGrey, 64, 48, 12)},
        {"oversized table", ExtendedGrey({}, 0x4000'0001)},
        {"impossible bits", ExtendedGrey({0, 40, 0, 0, 0, 0, 0, 0, 4})},
    };

    Session session;
    const ComPtr<IPin> pin = FreePin(*session.writer, PINDIR_INPUT);
    // The unchanged types must pass first; otherwise the rows derived from them could be refused
    // for some other reason than the one they name.
    EXPECT_EQ(pin->QueryAccept(&rgb), S_OK);
    EXPECT_EQ(pin->QueryAccept(&palette), S_OK);
    for (const auto& [what, type] : refused)
        EXPECT_EQ(pin->QueryAccept(&type), S_FALSE) << what;
}

TEST(Connection, NoTypeIsTakenOnceTheGraphHasStarted)
{
    const CMediaType type = VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24);
    Session session;
    const ComPtr<IPin> pin = FreePin(*session.writer, PINDIR_INPUT);
    session.Feed(type, {}, Ending::StayOpen);
    Check(session.graph.Pause());
    // The same type is taken again after the stop, so it is the graph's state that refuses it
    // here.
    EXPECT_EQ(pin->QueryAccept(&type), S_FALSE);
    Check(session.graph.Stop());
    EXPECT_EQ(pin->QueryAccept(&type), S_OK);
}

TEST(Connection, ATypeThatIsOnlyOfferedDecidesNothing)
{
    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Session session;
    const ComPtr<IPin> pin = FreePin(*session.writer, PINDIR_INPUT);
    session.Feed(clip.type, clip.Samples());
    // Each offer would lead to a different kind of file, grey or an MPEG-2 stream, if the pin
    // remembered it in place of the connected type.
    for (const CMediaType& offer :
         {VideoType(kGrey, 8, 8, 16), CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM)})
        EXPECT_EQ(pin->QueryAccept(&offer), S_OK);

    const DicomFile file = session.Record();
    // Multi-frame True Color Secondary Capture, which fits the connected colour clip and neither
    // of the offers.
    EXPECT_EQ(file[tag::SopClassUid], "1.2.840.10008.5.1.4.1.1.7.4");
    EXPECT_EQ(Psnr(clip.pictures[2], file.Frames().at(2)), kExact);
}

TEST(Connection, TheGreyDescriptionReachesTheFile)
{
    // The order here is the order of the values in the expected strings, where each value is
    // followed by a space, the last one too.
    const Tag tags[] = {tag::BitsStored,   tag::HighBit,     tag::SmallestImagePixelValue, tag::LargestImagePixelValue,
                        tag::WindowCenter, tag::WindowWidth, tag::RescaleIntercept,        tag::RescaleSlope};
    // bitsStored must equal highBit - lowBit + 1, as it also scales the samples. Without a stated
    // window the full range is expected: for 10 bits a width of 2^10 - 1 = 1023 and a centre of
    // 1023 / 2 = 511.
    const struct {
        CMediaType type;
        int bitsStored;
        std::string values;
    } rows[] = {
        {VideoType(kGrey, 126, 93, 16), 16, "16 15 0 65535 32767 65535 0.000000 1.000000 "},
        {ExtendedGrey({0, 11, 5, 4000, 400, 40, -1024, 0.5, 7}), 12, "12 11 5 4000 40 400 -1024.000000 0.500000 "},
        {ExtendedGrey({0, 9, 5, 1000, 400, 40, -1024, 0.5, 4}), 10, "10 9 5 1000 511 1023 0.000000 1.000000 "},
    };
    for (const auto& [type, bitsStored, expected] : rows) {
        std::vector<Image> pictures = MakeClip(Input::Grey16).pictures;
        // Brings the samples into the stated range, as 65535 >> 4 = 4095 for 12 bits, so that the
        // frames read back can be compared exactly.
        for (Image& picture : pictures)
            std::ranges::for_each(picture.samples, [&](std::uint16_t& sample) { sample >>= 16 - bitsStored; });
        const Clip clip = ClipOf(Input::Grey16, pictures);
        Session session;
        session.Feed(type, clip.Samples());
        const DicomFile file = session.Record();
        std::string values;
        for (const Tag tag : tags)
            values += file[tag] + ' ';
        EXPECT_EQ(values, expected);
        EXPECT_THAT(file.Errors(), testing::IsEmpty());
        EXPECT_EQ(file.Frames(), clip.pictures);
    }
}

TEST(Connection, TheGreyLookUpTableReachesTheFile)
{
    const Clip clip = MakeClip(Input::Grey16);
    // The descriptor holds the number of entries, the first value mapped and the bits per entry.
    // The count has 16 bits, and DICOM writes 65536 as 0. The listing shows the data's length, one
    // byte for each entry.
    for (const auto& [size, descriptor] : {std::pair(65536, "0\\0\\8"), std::pair(256, "256\\0\\8")}) {
        Session session;
        session.Feed(ExtendedGrey({}, size), clip.Samples());
        const DicomFile file = session.Record();
        EXPECT_EQ(file[tag::GreenPaletteDescriptor], descriptor);
        EXPECT_THAT(file.Listing(), testing::HasSubstr(std::to_string(size) + ", 1 BluePaletteColorLookupTableData"));
        // The standard has no place for a palette beside grey values; viewers pass over it.
        EXPECT_THAT(file.Errors({"PaletteColorLookupTable"}), testing::IsEmpty());
    }
}

// A source that counts a table it does not send still sends whole grey frames.
TEST(Connection, AGreyTypeWithoutItsTableIsRecordedWithoutOne)
{
    const Clip clip = MakeClip(Input::Grey16);
    Session session;
    // Only the count changes; the format block does not grow by the 1024 bytes that 256 entries
    // would take.
    session.Feed(With(clip.type, [](auto&, auto& header) { header.biClrUsed = 256; }), clip.Samples());
    const DicomFile file = session.Record();
    EXPECT_EQ(file[tag::PhotometricInterpretation], "MONOCHROME2");
    EXPECT_FALSE(file.Has(tag::GreenPaletteDescriptor));
    EXPECT_THAT(file.Errors(), testing::IsEmpty());
    EXPECT_EQ(file.Frames(), clip.pictures);
}

} // namespace
} // namespace vorn::test
