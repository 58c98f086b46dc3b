#include "dicomwriter/streams/parsers/containers/iso_stream.h"

#include <limits>

namespace vorn {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kLargeHeaderSize = 16;
constexpr std::size_t kLongestLeafRead = 4096;
constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Their children fill them exactly, so entering one needs no note of where it ends.
constexpr std::uint32_t kContainers[] = {BoxType("moov"), BoxType("trak"), BoxType("mdia"), BoxType("minf"),
                                         BoxType("stbl"), BoxType("moof"), BoxType("traf")};
constexpr std::uint32_t kMediaData = BoxType("mdat");

struct BoxHeader {
    std::uint32_t type;
    std::size_t size;
    std::uint64_t bodySize;
};

std::optional<BoxHeader> ReadBoxHeader(ByteSpan bytes)
{
    const bool isLarge = WordAt(bytes, 0) == 1;
    const std::size_t size = isLarge ? kLargeHeaderSize : kHeaderSize;
    if (bytes.size() < size)
        return std::nullopt;
    const std::uint64_t boxSize =
        isLarge ? std::uint64_t(WordAt(bytes, 8)) << 32 | WordAt(bytes, 12) : WordAt(bytes, 0);
    // Size 0 is a box that runs to the end of the file. After any other size that is too small, no box can be found.
    return BoxHeader{WordAt(bytes, 4), size, boxSize < size ? kToTheEnd : boxSize - size};
}

} // namespace

IsoStreamScanner::IsoStreamScanner() : m_joiner(kLargeHeaderSize + kLongestLeafRead) {}

void IsoStreamScanner::Scan(ByteSpan piece)
{
    m_joiner.Feed(piece, [this](ByteSpan bytes) { return m_bodyLeft > 0 ? SkipBody(bytes) : ReadBox(bytes); });
}

std::size_t IsoStreamScanner::SkipBody(ByteSpan bytes)
{
    const std::size_t skipped = std::min<std::uint64_t>(m_bodyLeft, bytes.size());
    m_bodyLeft -= skipped;
    return skipped;
}

std::size_t IsoStreamScanner::ReadBox(ByteSpan bytes)
{
    const auto header = ReadBoxHeader(bytes);
    if (!header)
        return 0;
    if (std::ranges::count(kContainers, header->type) != 0)
        return header->size;

    if (header->type != kMediaData) {
        const std::size_t wanted = std::min<std::uint64_t>(header->bodySize, kLongestLeafRead);
        if (bytes.size() < header->size + wanted)
            return 0;
        ReadLeaf(header->type, bytes.subspan(header->size, wanted));
    }
    m_bodyLeft = header->bodySize;
    return header->size;
}

// Each of these bodies begins with a word of version and flags.
void IsoStreamScanner::ReadLeaf(std::uint32_t type, ByteSpan body)
{
    const bool inVideoTrack = m_track == m_videoTrack;
    switch (type) {
    case BoxType("tkhd"): // the identifier follows two times, which version 1 widens
        m_track = WordAt(body, WordAt(body, 0) >> 24 == 1 ? 20 : 12);
        break;
    case BoxType("tfhd"):
        m_track = WordAt(body, 4);
        break;
    case BoxType("hdlr"):
        if (!m_videoTrack && WordAt(body, 8) == BoxType("vide"))
            m_videoTrack = m_track;
        break;
    case BoxType("stsd"):
        if (inVideoTrack)
            m_description.assign(body.begin(), body.end());
        break;
    case BoxType("stsz"):
    case BoxType("stz2"):
        if (inVideoTrack)
            m_sampleCount += WordAt(body, 8);
        break;
    case BoxType("trun"):
        if (inVideoTrack)
            m_sampleCount += WordAt(body, 4);
        break;
    default:
        break;
    }
}

} // namespace vorn
