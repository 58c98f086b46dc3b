// Holds the encoders upstream of the writer to settings that DICOM allows, as far as the application wants that.
#pragma once

#include "dicomwriter/streams/compatibility.h"
#include "dicomwriter/streams/frame_timing.h"
#include "dicomwriter/streams/include/VXEncoders.h"
#include "dicomwriter/streams/parsers/stream_kind.h"
#include "dshow/com_ptr.h"

namespace vorn {

// What the encoders vouch for, so that the stream's own headers need not be asked.
struct EncoderFindings {
    std::optional<FrameTiming> timing;
    bool audioSettled = false;
};

// Used on the application's thread, under the filter lock. An encoder that offers no interface is no failure.
class EncoderNegotiation {
public:
    // Searches start at `writer`, which outlives this object.
    explicit EncoderNegotiation(IUnknown& writer) : m_writer(writer) {}

    // When the input's connection completes.
    HRESULT Negotiate(StreamKind kind, Compatibility compatibility);

    // Before a start, for encoders that may have joined the graph since.
    HRESULT RetryNegotiation(StreamKind kind, Compatibility compatibility);

    // At a start, since the application may have changed the encoders' settings.
    HRESULT CheckEncoders(StreamKind kind, Compatibility compatibility, EncoderFindings& findings);

private:
    HRESULT NegotiateVideoOf(StreamKind kind);
    HRESULT NegotiateAudioOf(StreamKind kind);
    HRESULT NegotiateMpeg2Video();
    HRESULT NegotiateH264Video();
    HRESULT NegotiateTransportAudio();
    HRESULT NegotiateAudio();

    HRESULT CheckMpeg2VideoEncoder(EncoderFindings& findings);
    HRESULT CheckH264VideoEncoder(EncoderFindings& findings);
    HRESULT CheckTransportAudioEncoder(EncoderFindings& findings);
    HRESULT CheckAudioEncoder(EncoderFindings& findings);

    template <class Encoder>
    bool Find(ComPtr<Encoder>& encoder, bool& pending);
    template <class Force>
    HRESULT ResolveMismatch(Force force);
    HRESULT ConformProfile(IVXH264VideoEncoder& encoder);
    template <class Encoder>
    HRESULT ConformAudio(Encoder& encoder, LONG otherChannels);
    template <class Encoder>
    HRESULT CheckAudio(ComPtr<Encoder>& encoder, LONG otherChannels, EncoderFindings& findings);

    IUnknown& m_writer;
    Compatibility m_compatibility = MPEG2DICOMCOMP_FORCE;
    ComPtr<IVXMpeg2VideoEncoder> m_mpeg2Video;
    ComPtr<IVXH264VideoEncoder> m_h264Video;
    ComPtr<IVXAudioEncoder> m_audio;
    ComPtr<IVXTransportAudioEncoder> m_transportAudio;
    bool m_videoPending = false;
    bool m_audioPending = false;
    bool m_forcing = false; // a changed setting may make the graph reconnect, which must not negotiate anew
};

} // namespace vorn
