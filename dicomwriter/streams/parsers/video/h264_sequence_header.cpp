/*
 * Locates the codec data in a media type's format block and rewrites it with start codes, noting
 * its kind, length size and profile. The format type decides where the data begins and whether
 * lengths are expected. The bytes are first read as a configuration record or as length-prefixed
 * units; if that yields nothing, they are copied as start-code data.
 */
#include "dicomwriter/streams/parsers/video/h264_sequence_header.h"

#include "trace/trace.h"

#include <new>

namespace vorn {
namespace {

// Where the bitmap header lies in a VIDEOINFOHEADER, and in the VIDEOINFOHEADER2 that an MPEG2VIDEOINFO begins with.
constexpr std::size_t kBitmapInVideoInfo = 48;
constexpr std::size_t kBitmapInVideoInfo2 = 72;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr std::size_t kCompressionInBitmap = 16;
constexpr std::size_t kMpeg2VideoFixedSize = 132;

std::uint32_t BitmapSize(ByteSpan bitmap)
{
    // The field is stored little-endian, while WordAt reads big-endian.
    return __builtin_bswap32(WordAt(bitmap, 0));
}

std::uint8_t ProfileOfFirstSequenceSet(ByteSpan annexB)
{
    const ParamSetArray sets = CopyUnitsOfType(SplitAnnexB(annexB), h264::NALU_TYPE_SPS);
    // Byte 0 is the unit's header and byte 1 is profile_idc; 0 stands for no usable set.
    return !sets.empty() && sets[0].size() > 1 ? sets[0][1] : 0;
}

} // namespace

HRESULT CH264SequenceHeader::GetSequenceHeaderFromMediaType(VideoFormatType formatType, ByteSpan block)
{
    *this = {};
    const bool lengthPrefixed = formatType == VideoFormatType::Mpeg2Video;
    const bool isSecondForm = lengthPrefixed || formatType == VideoFormatType::VideoInfo2;
    const ByteSpan bitmap = Tail(block, isSecondForm ? kBitmapInVideoInfo2 : kBitmapInVideoInfo);
    // An unknown format is tried as a VIDEOINFOHEADER, and accepted only if the bitmap header
    // gives its own size as 40.
    if (formatType == VideoFormatType::Other && BitmapSize(bitmap) != kBitmapHeaderSize)
        return S_OK;

    // Outside MPEG2VIDEOINFO the codec data is what the bitmap header's size counts beyond its 40
    // fixed bytes: a size of 78 leaves 38.
    const ByteSpan header =
        lengthPrefixed ? Tail(block, kMpeg2VideoFixedSize) : Tail(Head(bitmap, BitmapSize(bitmap)), kBitmapHeaderSize);
    const bool isV264 = WordAt(bitmap, kCompressionInBitmap) == BoxType("V264");
    const HRESULT result = GetSequenceHeader(header, lengthPrefixed, isV264);
    // kNoStartCode is a success code, so it becomes S_OK here; only real failures, such as lack of
    // memory, get through.
    return FAILED(result) ? result : S_OK;
}

HRESULT CH264SequenceHeader::GetSequenceHeader(ByteSpan bytes, bool lengthPrefixed, bool isV264)
{
    m_header.clear();
    if (bytes.empty()) {
        TraceFormat("\nGetSequenceHeader: This file does not have the sequence header in the media type!!");
        return S_OK;
    }
    // Start codes in place of lengths at most double the size.
    if (!EnsureBuffer(2 * bytes.size()))
        return E_OUTOFMEMORY;

    AvcDecoderConfig config;
    const int length =
        lengthPrefixed ? config.LengthPrefixedToAnnexB(bytes, m_header) : config.ParseAvcCBox(bytes, m_header);
    // Set before CopyHeader runs, which replaces the kind once it has found a start code.
    m_kind = lengthPrefixed ? kLengthPrefixedHeader : kAvcCHeader;
    m_nalLengthSize = length > 0 ? config.nalLengthSize : 4;
    const HRESULT result = length > 0 ? S_OK : CopyHeader(bytes, isV264);
    // The profile in the configuration wins; 0 there means that the first sequence set must supply
    // it.
    m_profile = config.profileIndication != 0 ? config.profileIndication : ProfileOfFirstSequenceSet(m_header);
    return result;
}

bool CH264SequenceHeader::EnsureBuffer(std::size_t size)
{
    constexpr std::size_t kSpare = 256;
    try {
        m_header.reserve(size + kSpare);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

HRESULT CH264SequenceHeader::CopyHeader(ByteSpan bytes, bool isV264)
{
    if (!BeginsAsAnnexB(bytes)) {
        // A little-endian length comes first, and counts itself.
        constexpr std::size_t kLengthSize = 2;
        // For example, 0C 00 gives 12, so 10 bytes of header follow the length.
        const std::size_t length = bytes.size() < kLengthSize ? 0 : bytes[0] | bytes[1] << 8;
        bytes = Tail(Head(bytes, length), kLengthSize);
        if (bytes.empty())
            TraceFormat("\n an old h264 file .. ");
    }
    m_header.assign(bytes.begin(), bytes.end());
    if (!BeginsAsAnnexB(m_header)) {
        TraceFormat("\n h264 warning: header is not starting 0x00 00 00 01");
        return kNoStartCode;
    }
    m_kind = isV264 ? m_header.back() : int(kStartCodeHeader);
    return S_OK;
}

} // namespace vorn
