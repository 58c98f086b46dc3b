/*
 * Routes each piece to the scanner for the stream's kind, and for program and transport streams
 * takes the payload back through OnPayload, which passes it on to the video scanner or the audio
 * survey. ISO files give no payload: their frame count and description come from the boxes alone.
 * Finish belongs after the last piece.
 */
#include "dicomwriter/streams/parsers/stream_survey.h"

#include "dicomwriter/streams/parsers/video/avc_record.h"
#include "dicomwriter/streams/parsers/video/start_codes.h"

namespace vorn {
namespace {

std::optional<h264::H264StreamInfo> DescribeSampleEntry(ByteSpan sampleDescription)
{
    std::vector<std::uint8_t> header;
    // The returned count is not needed: without a usable record `header` stays empty and ParseSPS
    // finds nothing in it.
    AvcDecoderConfig().ParseAvcCBox(sampleDescription, header);
    h264::H264StreamInfo info;
    if (CParseH264::ParseSPS(info, FromStartCode(header)) != ParseResult::Found)
        return std::nullopt;
    return info;
}

} // namespace

void StreamSurvey::Scan(ByteSpan piece)
{
    if (m_kind == StreamKind::Program)
        m_program.Scan(piece);
    else if (m_kind == StreamKind::Transport)
        m_transport.Scan(piece);
    else
        m_iso.Scan(piece);
}

void StreamSurvey::Finish()
{
    Video().Finish();
    m_audio.Finish();
}

std::uint64_t StreamSurvey::FrameCount() const
{
    if (m_kind == StreamKind::Iso)
        return m_iso.VideoSampleCount();
    return m_kind == StreamKind::Program ? m_mpeg2.FrameCount() : m_h264.FrameCount();
}

std::optional<h264::H264StreamInfo> StreamSurvey::H264Description() const
{
    return m_kind == StreamKind::Iso ? DescribeSampleEntry(m_iso.VideoDescription()) : m_h264.Description();
}

void StreamSurvey::OnPayload(ElementaryStream stream, ByteSpan payload)
{
    // Unrecognised packets of a program stream come this way too, not just audio.
    if (stream.content != StreamContent::Video) {
        m_audio.Add(stream, payload);
        return;
    }
    if (!m_videoStream)
        m_videoStream = stream.id;
    if (stream.id == *m_videoStream)
        Video().Scan(payload);
}

UnitScanner& StreamSurvey::Video()
{
    if (m_kind == StreamKind::Program)
        return m_mpeg2;
    return m_h264;
}

} // namespace vorn
