/*
 * Finds the 188-byte packets, sorts them by packet identifier and hands the sink the payload of
 * those that carry video, audio or private streams. Each step passes over a gap, looks for the
 * packets again or reads one, and returns how many bytes it is done with, 0 asking for more. A
 * track is opened by the first packet that begins a recognised PES packet; its PES headers are
 * gathered across packets, and only what follows them goes to the sink.
 */
#include "dicomwriter/streams/parsers/containers/transport_stream.h"

#include "dicomwriter/streams/parsers/video/start_codes.h"

namespace vorn {
namespace {

constexpr std::size_t kPacketSize = 188;
constexpr std::size_t kPacketHeaderSize = 4;
constexpr std::uint8_t kSyncByte = 0x47;

// Plain packets, Blu-ray's with an arrival time, and broadcast ones with their parity bytes.
constexpr std::size_t kGaps[] = {0, 4, 16};
// Three sync bytes at the right distances find the packets again.
constexpr std::size_t kSyncSpan = 2 * (kPacketSize + 16) + 1;

constexpr std::size_t kMostTracks = 64;

// The bits of the packet header's second and fourth byte.
constexpr std::uint8_t kDamaged = 0x80;
constexpr std::uint8_t kBeginsPes = 0x40;
constexpr std::uint8_t kScrambled = 0xC0;
constexpr std::uint8_t kHasAdaptationField = 0x20;
constexpr std::uint8_t kHasPayload = 0x10;

ByteSpan ReadablePayload(ByteSpan packet)
{
    // One comparison tests that the scrambling bits are clear and the payload bit is set. A fourth
    // byte of 0x30 passes, as 0x30 & 0xD0 is 0x10, while 0x90 does not.
    if ((packet[1] & kDamaged) != 0 || (packet[3] & (kScrambled | kHasPayload)) != kHasPayload)
        return {};
    const ByteSpan body = packet.subspan(kPacketHeaderSize);
    return (packet[3] & kHasAdaptationField) != 0 ? Tail(body, 1 + body[0]) : body;
}

} // namespace

TransportStreamScanner::TransportStreamScanner(PayloadSink& sink) : m_sink(sink), m_joiner(kSyncSpan) {}

void TransportStreamScanner::Scan(ByteSpan piece)
{
    m_joiner.Feed(piece, [this](ByteSpan bytes) { return Step(bytes); });
}

std::size_t TransportStreamScanner::Step(ByteSpan bytes)
{
    // Goes before the sync test, since the bytes in a gap may hold any value, 0x47 included.
    if (m_gapLeft > 0) {
        const std::size_t skipped = std::min(m_gapLeft, bytes.size());
        m_gapLeft -= skipped;
        return skipped;
    }
    if (bytes[0] != kSyncByte) {
        m_gap.reset();
        return std::find(bytes.begin(), bytes.end(), kSyncByte) - bytes.begin();
    }
    return m_gap ? ReadPacket(bytes) : Resynchronise(bytes);
}

std::size_t TransportStreamScanner::Resynchronise(ByteSpan bytes)
{
    if (bytes.size() < kSyncSpan)
        return 0;
    // With a gap of 4 the stride is 192, so offsets 192 and 384 must hold sync bytes too.
    for (const std::size_t gap : kGaps) {
        const std::size_t stride = kPacketSize + gap;
        if (bytes[stride] == kSyncByte && bytes[2 * stride] == kSyncByte) {
            m_gap = gap;
            return ReadPacket(bytes);
        }
    }
    // This 0x47 was only data; without stepping over it the same byte would be tried again.
    return 1;
}

std::size_t TransportStreamScanner::ReadPacket(ByteSpan bytes)
{
    if (bytes.size() < kPacketSize)
        return 0;
    const int pid = (bytes[1] & 0x1F) << 8 | bytes[2];
    const ByteSpan payload = ReadablePayload(bytes.first(kPacketSize));
    if ((bytes[1] & kBeginsPes) != 0)
        BeginPes(pid, payload);
    else if (Track* track = FindTrack(pid))
        ContinuePes(*track, payload);
    m_gapLeft = *m_gap;
    return kPacketSize;
}

void TransportStreamScanner::BeginPes(int pid, ByteSpan payload)
{
    Track* track = FindTrack(pid);
    if (!track) {
        const bool isPes = payload.size() > kStartCodeSize && BeginsWithStartCode(payload);
        const StreamContent content = isPes ? ContentOf(payload[kStartCodeSize]) : StreamContent::Other;
        // Identifiers that carry no recognised PES packet take up no track, and once 64 tracks
        // exist new ones are ignored.
        if (content == StreamContent::Other || m_tracks.size() == kMostTracks)
            return;
        track = &m_tracks.emplace_back();
        track->stream = {pid, content};
    }
    track->inHeader = true;
    track->header.clear();
    ContinuePes(*track, payload);
}

void TransportStreamScanner::ContinuePes(Track& track, ByteSpan payload)
{
    if (track.inHeader) {
        track.header.insert(track.header.end(), payload.begin(), payload.end());
        const auto headerSize = PesHeaderSize(track.header);
        if (!headerSize)
            return;
        track.inHeader = false;
        // The payload now points into track.header, which stays unchanged until the track's next
        // PES packet begins, so the view holds during the sink's call.
        payload = Tail(track.header, *headerSize);
    }
    m_sink.OnPayload(track.stream, payload);
}

TransportStreamScanner::Track* TransportStreamScanner::FindTrack(int pid)
{
    for (Track& track : m_tracks) {
        if (track.stream.id == pid)
            return &track;
    }
    return nullptr;
}

} // namespace vorn
