// Learns the format of each audio stream of a multiplex from the start of its payload.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_format.h"
#include "dicomwriter/streams/parsers/containers/pes.h"
#include "dicomwriter/streams/parsers/stream_kind.h"

#include <map>

namespace vorn {

inline constexpr std::size_t kMostAudioStreams = 16;

class AudioSurvey {
public:
    explicit AudioSurvey(StreamKind kind) : m_kind(kind) {}

    // Payload that cannot be audio of this kind of stream is passed over.
    void Add(ElementaryStream stream, ByteSpan payload);

    // Decides on the streams that ended before there was enough of them.
    void Finish();

    // The streams recognised so far, in the order of their identifiers.
    const std::vector<AudioFormat>& Formats() const { return m_formats; }

    // Whether a program stream has audio of MPEG-2's or MPEG 2.5's low sampling frequencies.
    bool HasLowSamplingFrequency() const { return m_hasLowSamplingFrequency; }

private:
    struct Probe {
        StreamContent content = StreamContent::Other;
        std::vector<std::uint8_t> start;
        bool decided = false;
        std::optional<AudioFormat> format;
    };

    bool MayBeAudio(ElementaryStream stream) const;
    void Decide(Probe& probe);
    std::optional<AudioFormat> RecogniseProgramAudio(ByteSpan start);

    StreamKind m_kind;
    std::map<int, Probe> m_probes;
    std::vector<AudioFormat> m_formats;
    bool m_hasLowSamplingFrequency = false;
};

} // namespace vorn
