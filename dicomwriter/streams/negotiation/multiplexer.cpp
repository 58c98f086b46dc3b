/*
 * Looks at the filter that feeds a pin, sorts the media types on its inputs into video and audio,
 * and decides whether it is a multiplexer whose inputs suit the kind of stream. InspectMultiplexer
 * walks the pins and fills a Census; Conclude judges the whole afterwards, because audio can be
 * matched to video only when both are known. An input that carries neither sends the walk on
 * upstream with a fresh Census.
 */
#include "dicomwriter/streams/negotiation/multiplexer.h"

#include "dicomwriter/streams/parsers/audio/audio_survey.h"
#include "dshow/enumerators.h"
#include "dshow/fourcc.h"
#include "dshow/pin_queries.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace vorn {
namespace {

// The subtypes of tracks taken from ISO files spell their code and "ISOMEDIATYPE".
constexpr GUID IsoSubtype(const char (&code)[5])
{
    // In memory the parts run together as text: 'I' | 'S' << 8 is 0x5349, which little-endian
    // order stores as 49 53, or "IS".
    return {FourCc(code), 'I' | 'S' << 8, 'O' | 'M' << 8, {'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E'}};
}

constexpr GUID kMpegAudioPayload = FourCcSubtype(wave_tag::kMpeg);
constexpr GUID kMp3 = FourCcSubtype(wave_tag::kMpegLayer3);
constexpr GUID kRawAac = FourCcSubtype(wave_tag::kRawAac);
constexpr GUID kMp4a = FourCcSubtype("mp4a");

// GUIDs compare exactly, so upper and lower case spellings need entries of their own.
constexpr GUID kH264Video[] = {FourCcSubtype("H264"), FourCcSubtype("h264"), FourCcSubtype("AVC1"),
                               FourCcSubtype("avc1"), FourCcSubtype("V264"), IsoSubtype("avc1")};

bool IsOneOf(REFGUID subtype, std::span<const GUID> subtypes)
{
    return std::ranges::find(subtypes, subtype) != subtypes.end();
}

bool IsAudioOf(StreamKind kind, REFGUID subtype)
{
    const GUID program[] = {MEDIASUBTYPE_MPEG1Audio, kMpegAudioPayload};
    const GUID transport[] = {
        MEDIASUBTYPE_DVD_LPCM_AUDIO, MEDIASUBTYPE_DOLBY_AC3, kRawAac, kMp4a, kMpegAudioPayload, kMp3};
    const GUID iso[] = {kRawAac, kMp4a, IsoSubtype("mp4a"), kMpegAudioPayload, kMp3};
    if (kind == StreamKind::Program)
        return IsOneOf(subtype, program);
    return kind == StreamKind::Transport ? IsOneOf(subtype, transport) : IsOneOf(subtype, iso);
}

// One filter's pins, sorted by what they carry.
class Census {
public:
    explicit Census(StreamKind kind) : m_kind(kind) {}

    void AddOutput() { ++m_outputs; }
    void AddInput() { ++m_inputs; }
    bool AddVideo(const CMediaType& type);
    bool AddAudio(const CMediaType& type);
    HRESULT Conclude(MultiplexerInputs& inputs) const;

private:
    StreamKind m_kind;
    int m_inputs = 0;
    int m_outputs = 0;
    int m_videoStreams = 0;
    // Runs parallel to m_found.audio, which lacks the subtypes that Conclude needs.
    std::vector<GUID> m_audioSubtypes;
    MultiplexerInputs m_found;
};

bool Census::AddVideo(const CMediaType& type)
{
    // A kind other than Program and Transport takes either sort of video.
    if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO && m_kind != StreamKind::Transport)
        m_found.hasMpeg2Video = true;
    else if (IsOneOf(type.subtype, kH264Video) && m_kind != StreamKind::Program)
        m_found.h264Video = type;
    else
        return false;
    ++m_videoStreams;
    return true;
}

bool Census::AddAudio(const CMediaType& type)
{
    // Outside transport streams the video may turn out to be MPEG-2 on a pin not yet seen, so
    // audio that suits a program stream is let through here and judged in Conclude.
    const bool mayGoWithMpeg2 = m_kind != StreamKind::Transport && IsAudioOf(StreamKind::Program, type.subtype);
    if ((!mayGoWithMpeg2 && !IsAudioOf(m_kind, type.subtype)) || m_found.audio.size() == kMostAudioStreams)
        return false;
    // Audio whose format cannot be read this way is accepted but not recorded, so Conclude does
    // not judge it.
    if (const auto* format = FormatAs<AudioFormat>(type)) {
        m_found.audio.push_back(*format);
        m_audioSubtypes.push_back(type.subtype);
    }
    return true;
}

HRESULT Census::Conclude(MultiplexerInputs& inputs) const
{
    if (m_inputs < 2 || m_outputs != 1 || m_videoStreams > 1)
        return E_FAIL;
    // Beside MPEG-2 video the audio list of a program stream applies, whatever the kind: raw AAC
    // is then refused, though an ISO file takes it beside H.264.
    const StreamKind homeOfVideo = m_found.hasMpeg2Video ? StreamKind::Program : m_kind;
    for (const GUID& subtype : m_audioSubtypes) {
        if (m_videoStreams == 0 || !IsAudioOf(homeOfVideo, subtype))
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    inputs = m_found;
    return S_OK;
}

} // namespace

HRESULT InspectMultiplexer(IPin& input, StreamKind kind, MultiplexerInputs& inputs)
{
    ComPtr<IPin> peer;
    RETURN_IF_FAILED(input.ConnectedTo(&peer));
    const ComPtr<IBaseFilter> filter = FilterOf(*peer);
    if (!filter)
        return E_FAIL;

    Census census(kind);
    for (const ComPtr<IPin>& pin : PinsOf(*filter)) {
        if (!IsInputPin(*pin)) {
            census.AddOutput();
            continue;
        }
        // Counted before its type is asked for, so an unconnected input still counts towards the
        // two that Conclude requires.
        census.AddInput();
        CMediaType type;
        if (FAILED(pin->ConnectionMediaType(&type)))
            continue;
        if (type.majortype != MEDIATYPE_Video && type.majortype != MEDIATYPE_Audio) {
            // Only success farther up ends the walk; after any other result this filter's own pins
            // decide.
            if (InspectMultiplexer(*pin, kind, inputs) == S_OK)
                return S_OK;
        } else if (!(type.majortype == MEDIATYPE_Video ? census.AddVideo(type) : census.AddAudio(type))) {
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
    }
    return census.Conclude(inputs);
}

} // namespace vorn
