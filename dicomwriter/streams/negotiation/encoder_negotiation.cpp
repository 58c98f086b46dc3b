/*
 * Finds the video and audio encoders above the writer, compares their settings with what DICOM
 * allows, and corrects, tolerates or refuses a mismatch according to the compatibility mode.
 * Negotiate runs the searches and keeps the interface pointers; RetryNegotiation repeats those
 * still marked pending; CheckEncoders works on the kept pointers without searching and reports
 * frame timing and settled audio. The mode has to be in m_compatibility before any of this work
 * starts, since every mismatch ends in ResolveMismatch, which reads it there.
 */
#include "dicomwriter/streams/negotiation/encoder_negotiation.h"

#include "dicomwriter/streams/negotiation/upstream_search.h"

#include <cmath>

namespace vorn {
namespace {

constexpr LONG kSampleRate = 48000;
constexpr LONG kStereo = 2;
constexpr LONG kStereoWithCentre = 3;
constexpr LONG kSurround = 6;

// A value that cannot be read counts as 0, which fits nothing.
template <class Encoder, class Value>
Value Read(Encoder& encoder, HRESULT (STDMETHODCALLTYPE Encoder::*get)(Value*))
{
    Value value{};
    return SUCCEEDED((encoder.*get)(&value)) ? value : Value{};
}

FrameTiming TimingOf(IVXMpeg2VideoEncoder& encoder)
{
    const LONG standard = Read(encoder, &IVXMpeg2VideoEncoder::get_VideoStandard);
    // Outside the two HD standards the frame rate code is not asked for: the standard alone
    // decides.
    if (standard != VX_STANDARD_HD_720 && standard != VX_STANDARD_HD_1080)
        return standard == VX_STANDARD_PAL ? k25Frames : k30Frames;

    switch (Read(encoder, &IVXMpeg2VideoEncoder::get_FrameRateCode)) {
    case VX_FRAME_RATE_25:
        return k25Frames;
    case VX_FRAME_RATE_50:
        return k50Frames;
    case VX_FRAME_RATE_59_94:
    case VX_FRAME_RATE_60:
        return k60Frames;
    default:
        return k30Frames;
    }
}

FrameTiming TimingOf(IVXH264VideoEncoder& encoder)
{
    const double rate = std::abs(Read(encoder, &IVXH264VideoEncoder::get_FrameRate));
    for (const FrameTiming& nominal : {k30Frames, k60Frames}) {
        // Rounding up lets fractional rates match a whole one: 29.97 becomes 30 and 59.94 becomes
        // 60. Other rates go to ExactTiming, with k30Frames where it has no answer.
        if (std::ceil(rate) == nominal.cineRate)
            return nominal;
    }
    return ExactTiming(rate).value_or(k30Frames);
}

} // namespace

HRESULT EncoderNegotiation::Negotiate(StreamKind kind, Compatibility compatibility)
{
    // Answering S_OK lets a reconnection caused by a forced setting go through, and leaves the
    // mode and the encoder pointers as the outer call set them.
    if (m_forcing)
        return S_OK;
    m_compatibility = compatibility;
    RETURN_IF_FAILED(NegotiateVideoOf(kind));
    return NegotiateAudioOf(kind);
}

HRESULT EncoderNegotiation::RetryNegotiation(StreamKind kind, Compatibility compatibility)
{
    m_compatibility = compatibility;
    // Both halves run even if video fails, so pending audio is still searched for; the video
    // failure is the one reported.
    const HRESULT video = m_videoPending ? NegotiateVideoOf(kind) : S_OK;
    const HRESULT audio = m_audioPending ? NegotiateAudioOf(kind) : S_OK;
    return FAILED(video) ? video : audio;
}

HRESULT EncoderNegotiation::CheckEncoders(StreamKind kind, Compatibility compatibility, EncoderFindings& findings)
{
    m_compatibility = compatibility;
    const bool isProgram = kind == StreamKind::Program;
    // Any video failure becomes E_FAIL, while the audio checks below pass on their own codes.
    if (FAILED(isProgram ? CheckMpeg2VideoEncoder(findings) : CheckH264VideoEncoder(findings)))
        return E_FAIL;
    if (kind == StreamKind::Transport)
        RETURN_IF_FAILED(CheckTransportAudioEncoder(findings));
    return isProgram ? S_OK : CheckAudioEncoder(findings);
}

HRESULT EncoderNegotiation::NegotiateVideoOf(StreamKind kind)
{
    return kind == StreamKind::Program ? NegotiateMpeg2Video() : NegotiateH264Video();
}

HRESULT EncoderNegotiation::NegotiateAudioOf(StreamKind kind)
{
    // Audio for a transport stream may come from either type of encoder, so both interfaces are
    // tried; a failure on the first skips the second.
    if (kind == StreamKind::Transport)
        RETURN_IF_FAILED(NegotiateTransportAudio());
    return kind == StreamKind::Program ? S_OK : NegotiateAudio();
}

HRESULT EncoderNegotiation::NegotiateMpeg2Video()
{
    // Find has to come first, because Read dereferences the pointer, which is null when the search
    // found nothing.
    if (!Find(m_mpeg2Video, m_videoPending) ||
        Read(*m_mpeg2Video, &IVXMpeg2VideoEncoder::get_ProfileLevel) == VX_MPEG2_PROFILELEVEL_DICOM)
        return S_OK;
    // Only the profile is set here; CheckMpeg2VideoEncoder asks for the DICOM profile level at the
    // start.
    return ResolveMismatch([this] { return m_mpeg2Video->put_Profile(VX_MPEG2_PROFILE_MAIN); });
}

HRESULT EncoderNegotiation::NegotiateH264Video()
{
    return Find(m_h264Video, m_videoPending) ? ConformProfile(*m_h264Video) : S_OK;
}

HRESULT EncoderNegotiation::NegotiateTransportAudio()
{
    return Find(m_transportAudio, m_audioPending) ? ConformAudio(*m_transportAudio, kSurround) : S_OK;
}

HRESULT EncoderNegotiation::NegotiateAudio()
{
    return Find(m_audio, m_audioPending) ? ConformAudio(*m_audio, kStereoWithCentre) : S_OK;
}

HRESULT EncoderNegotiation::CheckMpeg2VideoEncoder(EncoderFindings& findings)
{
    // Emptying the member hands its reference to this local, which releases it on every way out.
    const ComPtr<IVXMpeg2VideoEncoder> encoder = std::exchange(m_mpeg2Video, {});
    if (!encoder)
        return S_OK;
    if (Read(*encoder, &IVXMpeg2VideoEncoder::get_ProfileLevel) != VX_MPEG2_PROFILELEVEL_DICOM) {
        // After a mismatch findings.timing stays empty, unless the mode is MPEG2DICOMCOMP_IGNORE:
        // then this result is dropped and the encoder's present rate is taken.
        const HRESULT result = ResolveMismatch([&] { return encoder->put_ProfileLevel(VX_MPEG2_PROFILELEVEL_DICOM); });
        // A new profile may bring a new rate, which the stream will tell.
        if (m_compatibility != MPEG2DICOMCOMP_IGNORE)
            return result;
    }
    findings.timing = TimingOf(*encoder);
    return S_OK;
}

HRESULT EncoderNegotiation::CheckH264VideoEncoder(EncoderFindings& findings)
{
    const ComPtr<IVXH264VideoEncoder> encoder = std::exchange(m_h264Video, {});
    if (!encoder)
        return S_OK;
    // Unlike the MPEG-2 check, this one still reports the timing after a profile had to be forced.
    RETURN_IF_FAILED(ConformProfile(*encoder));
    findings.timing = TimingOf(*encoder);
    return S_OK;
}

HRESULT EncoderNegotiation::CheckTransportAudioEncoder(EncoderFindings& findings)
{
    return CheckAudio(m_transportAudio, kStereo, findings);
}

HRESULT EncoderNegotiation::CheckAudioEncoder(EncoderFindings& findings)
{
    return CheckAudio(m_audio, kStereoWithCentre, findings);
}

template <class Encoder>
bool EncoderNegotiation::Find(ComPtr<Encoder>& encoder, bool& pending)
{
    // The returned code is not looked at: the pointer alone tells whether the search succeeded.
    FindUpstreamInterface(&m_writer, __uuidof(Encoder), encoder.PutVoid());
    pending = !encoder;
    return !pending;
}

template <class Force>
HRESULT EncoderNegotiation::ResolveMismatch(Force force)
{
    // Only MPEG2DICOMCOMP_FORCE touches the encoder; in other modes `force` is not called and
    // MismatchResult picks the answer.
    if (m_compatibility != MPEG2DICOMCOMP_FORCE)
        return MismatchResult(m_compatibility);
    m_forcing = true;
    const HRESULT result = force();
    m_forcing = false;
    // Other success codes, such as S_FALSE, are reduced to S_OK.
    return FAILED(result) ? result : S_OK;
}

HRESULT EncoderNegotiation::ConformProfile(IVXH264VideoEncoder& encoder)
{
    if (Read(encoder, &IVXH264VideoEncoder::get_Profile) == VX_H264_PROFILE_HIGH)
        return S_OK;
    // The DICOM profile is tried first; High is the fallback for an encoder that refuses it.
    return ResolveMismatch([&] {
        return SUCCEEDED(encoder.put_Profile(VX_H264_PROFILE_DICOM)) ? S_OK : encoder.put_Profile(VX_H264_PROFILE_HIGH);
    });
}

// Stereo always fits, and so does one other number of channels.
template <class Encoder>
HRESULT EncoderNegotiation::ConformAudio(Encoder& encoder, LONG otherChannels)
{
    const LONG channels = Read(encoder, &Encoder::get_Channels);
    const bool channelsFit = channels == kStereo || channels == otherChannels;
    const bool rateFits = Read(encoder, &Encoder::get_SampleRate) == kSampleRate;
    if (channelsFit && rateFits)
        return S_OK;
    // Changes only what does not fit. With otherChannels 6, six channels at 44100 Hz stay six and
    // get 48000 Hz, while one channel at 48000 Hz becomes two at the same rate.
    return ResolveMismatch([&] {
        RETURN_IF_FAILED(channelsFit ? S_OK : encoder.put_Channels(kStereo));
        return rateFits ? S_OK : encoder.put_SampleRate(kSampleRate);
    });
}

template <class Encoder>
HRESULT EncoderNegotiation::CheckAudio(ComPtr<Encoder>& encoder, LONG otherChannels, EncoderFindings& findings)
{
    // Without an encoder audioSettled is left alone, so silence is not taken for approval.
    if (!encoder)
        return S_OK;
    const HRESULT result = ConformAudio(*encoder, otherChannels);
    // An encoder that fails is let go; one that fits is kept for later checks.
    if (FAILED(result))
        encoder.Reset();
    else
        findings.audioSettled = true;
    return result;
}

} // namespace vorn
