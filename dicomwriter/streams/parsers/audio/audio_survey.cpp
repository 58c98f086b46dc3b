/*
 * Collects the first bytes of each stream that may be audio and derives its format from them. Add
 * fills one probe per stream id and decides it once full; Finish has to follow the last Add, since
 * it decides the probes that stayed short. Each decision rebuilds m_formats.
 */
#include "dicomwriter/streams/parsers/audio/audio_survey.h"

#include "dicomwriter/streams/parsers/audio/mpeg_audio_parser.h"
#include "dicomwriter/streams/parsers/audio/mpeg_audio_stream.h"
#include "dicomwriter/streams/parsers/audio/private_audio.h"

namespace vorn {
namespace {

// Holds two headers of any stream, wherever in a frame it begins, so that one can vouch for the other.
constexpr std::size_t kProbeSize = 8192;

constexpr int kLastProgramAudioStream = 0xCF;

// Private streams also carry subtitles and other kinds of PCM, in which two bytes easily look like a sync word.
bool HasAnotherAc3Frame(ByteSpan frame, const AudioFormat& format)
{
    // A header with another format is passed over, and the search resumes one byte further on.
    for (ByteSpan rest = Tail(frame, 1); !rest.empty(); rest = Tail(rest, 1)) {
        const auto info = FindAc3Header(rest);
        if (info && CompareWaveFormats(Ac3ToWaveFormat(*info), format))
            return true;
    }
    return false;
}

std::optional<AudioFormat> RecognisePrivateAudio(ByteSpan start)
{
    AudioFormat format;
    std::uint8_t substream = 0;
    if (GetAudioHeader(format, start, substream) != ParseResult::Found)
        return std::nullopt;
    // A substream number other than 0 is enough; with 0, a second AC-3 header must agree in tag,
    // channels, rate and sample size.
    return substream != 0 || HasAnotherAc3Frame(start, format) ? std::optional(format) : std::nullopt;
}

std::optional<AudioFormat> RecogniseMpegOrAac(ByteSpan start)
{
    // A new parser for each probe keeps one stream's state out of the next.
    CParseMpeg1Audio parser;
    return parser.ParseHeader(start) == ParseResult::Found ? std::optional(parser.MediaType().Format()) : std::nullopt;
}

} // namespace

void AudioSurvey::Add(ElementaryStream stream, ByteSpan payload)
{
    if (!MayBeAudio(stream))
        return;
    Probe& probe = m_probes[stream.id];
    if (probe.decided)
        return;
    probe.content = stream.content;
    // Takes no more than still fits: with 8000 bytes held, a payload of 2000 gives 192, and the
    // probe is decided.
    const ByteSpan wanted = Head(payload, kProbeSize - probe.start.size());
    probe.start.insert(probe.start.end(), wanted.begin(), wanted.end());
    if (probe.start.size() == kProbeSize)
        Decide(probe);
}

void AudioSurvey::Finish()
{
    for (auto& [id, probe] : m_probes) {
        if (!probe.decided)
            Decide(probe);
    }
}

bool AudioSurvey::MayBeAudio(ElementaryStream stream) const
{
    if (m_kind == StreamKind::Program)
        return stream.content == StreamContent::MpegAudio && stream.id <= kLastProgramAudioStream;
    return stream.content == StreamContent::MpegAudio || stream.content == StreamContent::Private;
}

void AudioSurvey::Decide(Probe& probe)
{
    if (m_kind == StreamKind::Program)
        probe.format = RecogniseProgramAudio(probe.start);
    else if (probe.content == StreamContent::Private)
        probe.format = RecognisePrivateAudio(probe.start);
    else
        probe.format = RecogniseMpegOrAac(probe.start);
    // Set even when no format was recognised, so later payloads of that stream are ignored.
    probe.decided = true;

    // Rebuilding the list keeps it in the order of m_probes, whichever probe was decided first,
    // and the limit then drops the last ones.
    m_formats.clear();
    for (const auto& [id, known] : m_probes) {
        if (known.format && m_formats.size() < kMostAudioStreams)
            m_formats.push_back(*known.format);
    }
}

std::optional<AudioFormat> AudioSurvey::RecogniseProgramAudio(ByteSpan start)
{
    try {
        const CMpegAudioHeader header = CMpegAudioStream(start).FirstFrame().Header();
        header.Trace();
        // Once one stream has set this flag, later streams cannot clear it.
        m_hasLowSamplingFrequency |= header.IsLowSamplingFrequency();
        // The remaining fields stay 0, the format tag among them.
        return AudioFormat{.nChannels = std::uint16_t(header.Channels()),
                           .nSamplesPerSec = std::uint32_t(header.samplingRate)};
    } catch (const CMPAException& failure) {
        // A stream without a usable frame is simply not listed; the survey goes on with the
        // others.
        failure.ShowError();
        return std::nullopt;
    }
}

} // namespace vorn
