// All that can be learned about a multiplexed stream while it passes, in pieces of any size and in bounded memory.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_survey.h"
#include "dicomwriter/streams/parsers/containers/iso_stream.h"
#include "dicomwriter/streams/parsers/containers/program_stream.h"
#include "dicomwriter/streams/parsers/containers/transport_stream.h"
#include "dicomwriter/streams/parsers/video/h264_scanner.h"
#include "dicomwriter/streams/parsers/video/mpeg_video_scanner.h"

namespace vorn {

// Of several video streams, the first to appear is followed.
class StreamSurvey : private PayloadSink {
public:
    explicit StreamSurvey(StreamKind kind) : m_kind(kind), m_audio(kind) {}
    StreamSurvey(const StreamSurvey&) = delete;
    StreamSurvey& operator=(const StreamSurvey&) = delete;

    void Scan(ByteSpan piece);

    // The stream has ended: reads what was waiting for more.
    void Finish();

    std::uint64_t FrameCount() const;

    // Of a program stream.
    const CMpegVideoScanner& Mpeg2Video() const { return m_mpeg2; }

    // Of a transport or ISO stream, once it is known.
    std::optional<h264::H264StreamInfo> H264Description() const;

    // Of a program or transport stream.
    const AudioSurvey& Audio() const { return m_audio; }

private:
    void OnPayload(ElementaryStream stream, ByteSpan payload) override;
    UnitScanner& Video();

    StreamKind m_kind;
    ProgramStreamScanner m_program{*this};
    TransportStreamScanner m_transport{*this};
    IsoStreamScanner m_iso;
    std::optional<int> m_videoStream;
    CMpegVideoScanner m_mpeg2;
    H264Scanner m_h264;
    AudioSurvey m_audio;
};

} // namespace vorn
