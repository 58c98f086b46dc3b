/*
 * Turns a DirectShow media type into a checked InputFormat, which holds either a VideoFormat or a
 * StreamKind. Streams are known by their subtype alone; video has to match an entry of the subtype
 * table, and its format block is measured before it is read. From there the layout decides:
 * Palette8 needs a colour table, Grey16 gets a bit range, a window and perhaps a table, and the
 * rest are done with the header. Results are written as they are read, so a video format counts
 * only after S_OK.
 */
#include "dicomwriter/filter/input_format.h"

#include "dshow/hresult.h"

#include <dshow.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vorn {
namespace {

// Rows and Columns are 16-bit values.
constexpr LONG kMaxSide = 65535;
constexpr DWORD kMaxGreyTableSize = 65536;
constexpr std::size_t kHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);

// What follows the bitmap header in the extended format block of "VGRY".
struct GreyExtension {
    // The block is copied over this struct byte for byte, so the order and width of the fields are
    // part of the input format.
    std::int32_t lowBit;
    std::int32_t highBit;
    std::int32_t smallestValue;
    std::int32_t largestValue;
    std::int32_t windowWidth;
    std::int32_t windowCentre;
    double rescaleIntercept;
    double rescaleSlope;
    std::uint32_t flags;
};
constexpr std::uint32_t kHasRescale = 1;
constexpr std::uint32_t kHasWindow = 2;
constexpr std::uint32_t kHasBitRange = 4;
constexpr std::size_t kExtendedGreyBlockSize = 262'288;

std::optional<StreamKind> StreamKindOf(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_MPEG2_PROGRAM)
        return StreamKind::Program;
    if (subtype == MEDIASUBTYPE_MPEG2_TRANSPORT)
        return StreamKind::Transport;
    if (subtype == FourCcSubtype("VISO"))
        return StreamKind::Iso;
    return std::nullopt;
}

// A subtype, and the bitmap header that has to come with it.
struct VideoSubtype {
    GUID subtype;
    PixelLayout layout;
    DWORD compression;
    WORD bitCount;

    bool Describes(const BITMAPINFOHEADER& header) const
    {
        // Sources of compressed frames use the names loosely and fill in any depth; the frames themselves tell.
        if (bitCount == 0)
            return header.biCompression == kMotionJpeg || header.biCompression == kJpeg ||
                   header.biCompression == kLosslessJpeg;
        return header.biCompression == compression && header.biBitCount == bitCount;
    }
};

const VideoSubtype* FindVideoSubtype(const GUID& subtype)
{
    static const VideoSubtype kSubtypes[] = {
        {MEDIASUBTYPE_RGB24, PixelLayout::Rgb24, BI_RGB, 24},
        {MEDIASUBTYPE_RGB8, PixelLayout::Palette8, BI_RGB, 8},
        {FourCcSubtype(kFourCcGrey), PixelLayout::Grey16, kFourCcGrey, 16},
        {FourCcSubtype(kYuy2), PixelLayout::Yuy2, kYuy2, 16},
        {FourCcSubtype(kUyvy), PixelLayout::Uyvy, kUyvy, 16},
        {FourCcSubtype(kMotionJpeg), PixelLayout::Jpeg, kMotionJpeg, 0},
        {FourCcSubtype(kJpeg), PixelLayout::Jpeg, kJpeg, 0},
        {FourCcSubtype(kLosslessJpeg), PixelLayout::LosslessJpeg, kLosslessJpeg, 0},
    };
    const auto* found = std::ranges::find(kSubtypes, subtype, &VideoSubtype::subtype);
    return found != std::end(kSubtypes) ? found : nullptr;
}

bool HasStorableSize(const BITMAPINFOHEADER& header)
{
    // Two neighbouring pixels share their chroma in packed YUV, so a width of 641 is refused.
    const bool splitsPixelPair = IsPackedYuv(header) && header.biWidth % 2 != 0;
    // A negative height means rows from top to bottom. Its lower bound also keeps it within what
    // std::abs can negate.
    return header.biWidth > 0 && header.biWidth <= kMaxSide && header.biHeight != 0 && header.biHeight >= -kMaxSide &&
           header.biHeight <= kMaxSide && !splitsPixelPair;
}

// Copies the table that follows the header; false when the block does not hold all of it.
bool ReadColours(ByteSpan block, DWORD count, VideoFormat& video)
{
    // The table starts after the size that the header states: with biSize 40 it begins at 48 + 40
    // = 88, and 256 colours need a block of 1112 bytes. The sums are made in 64 bits, so a huge
    // biSize cannot wrap around.
    const std::uint64_t offset = kHeaderOffset + std::uint64_t{video.header.biSize};
    if (offset < sizeof(VIDEOINFOHEADER) || offset + std::uint64_t{count} * sizeof(RGBQUAD) > block.size())
        return false;
    // Nothing has changed before this point, so a failed read leaves the colours empty. Both
    // callers pass a count of at least 1, which puts the offset inside the block.
    video.colours.resize(count);
    std::memcpy(video.colours.data(), &block[offset], count * sizeof(RGBQUAD));
    return true;
}

HRESULT ReadPalette(ByteSpan block, VideoFormat& video)
{
    // Here 0 colours used means the full 256; for the grey table it means none.
    const DWORD count = video.header.biClrUsed ? video.header.biClrUsed : kPaletteSize;
    return count <= kPaletteSize && ReadColours(block, count, video) ? S_OK : E_INVALIDARG;
}

// Grey frames are whole without their look-up table, so a table that the block does not hold is taken as none.
HRESULT ReadGreyTable(ByteSpan block, VideoFormat& video)
{
    const DWORD count = video.header.biClrUsed;
    if (count > kMaxGreyTableSize)
        return E_INVALIDARG;
    if (count != 0)
        ReadColours(block, count, video);
    return S_OK;
}

HRESULT ReadGreyDescription(ByteSpan block, GreyDescription& grey)
{
    // Zeroed, so that a block too short for the extension has no flags set and the defaults apply.
    GreyExtension extension{};
    if (block.size() >= kExtendedGreyBlockSize)
        std::memcpy(&extension, &block[sizeof(VIDEOINFOHEADER)], sizeof extension);

    if (extension.flags & kHasRescale) {
        grey.rescaleIntercept = extension.rescaleIntercept;
        grey.rescaleSlope = extension.rescaleSlope;
    }
    if (extension.flags & kHasBitRange) {
        // Keeps BitsStored between 1 and 16, and so the shift below in range.
        if (extension.lowBit < 0 || extension.lowBit > extension.highBit || extension.highBit > 15)
            return E_INVALIDARG;
        grey.lowBit = extension.lowBit;
        grey.highBit = extension.highBit;
    }
    // With bits 0 to 11 the full scale is 4095, and a missing window becomes centre 2047 and width
    // 4095.
    const int fullScale = (1 << grey.BitsStored()) - 1;
    grey.smallestValue = extension.flags & kHasBitRange ? extension.smallestValue : 0;
    grey.largestValue = extension.flags & kHasBitRange ? extension.largestValue : fullScale;
    grey.windowCentre = extension.flags & kHasWindow ? extension.windowCentre : fullScale >> 1;
    grey.windowWidth = extension.flags & kHasWindow ? extension.windowWidth : fullScale;
    return S_OK;
}

HRESULT ReadVideoFormat(const AM_MEDIA_TYPE& type, VideoFormat& video)
{
    const VideoSubtype* subtype = FindVideoSubtype(type.subtype);
    if (type.majortype != MEDIATYPE_Video || type.formattype != FORMAT_VideoInfo || !subtype)
        return E_INVALIDARG;
    // Looked at after the type itself, so an unknown type gives E_INVALIDARG even without a block.
    if (!type.pbFormat)
        return E_FAIL;
    const ByteSpan block(type.pbFormat, type.cbFormat);
    if (block.size() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;

    const auto& info = *reinterpret_cast<const VIDEOINFOHEADER*>(block.data());
    const BITMAPINFOHEADER& header = info.bmiHeader;
    if (!subtype->Describes(header) || !HasStorableSize(header))
        return E_INVALIDARG;
    // Describes lets each of the three JPEG codes pass under any JPEG subtype, so a lossless code
    // in the header settles the layout even under an ordinary JPEG subtype.
    video.layout = header.biCompression == kLosslessJpeg ? PixelLayout::LosslessJpeg : subtype->layout;
    video.header = header;
    // A negative duration becomes 0, and fractions of a millisecond are dropped: 333,333 units
    // give 33.
    video.frameMilliseconds = std::max<REFERENCE_TIME>(info.AvgTimePerFrame, 0) / kUnitsPerMillisecond;

    if (video.layout == PixelLayout::Palette8)
        return ReadPalette(block, video);
    if (video.layout == PixelLayout::Grey16) {
        RETURN_IF_FAILED(ReadGreyDescription(block, video.grey));
        return ReadGreyTable(block, video);
    }
    return S_OK;
}

} // namespace

HRESULT ReadInputFormat(const AM_MEDIA_TYPE& type, InputFormat& format)
{
    // emplace discards what the format held, even when the read then fails; an unknown stream
    // subtype leaves it as it was.
    if (type.majortype != MEDIATYPE_Stream)
        return ReadVideoFormat(type, format.emplace<VideoFormat>());

    const std::optional<StreamKind> kind = StreamKindOf(type.subtype);
    if (!kind)
        return E_INVALIDARG;
    format = *kind;
    return S_OK;
}

} // namespace vorn
