// Stand-ins for the multiplexer and the encoders in front of the writer. Only the multiplexer sends anything.
#pragma once

#include "dicomwriter/streams/include/VXEncoders.h"
#include "dicomwriter/streams/parsers/audio/audio_format.h"
#include "dicomwriter/streams/parsers/stream_kind.h"
#include "dshow/fourcc.h"
#include "tests/support/test_filters.h"

#include <functional>

namespace vorn::test {

// The value of the kind is the index into the table, so the order of the subtypes must follow that
// of the enumerators.
inline CMediaType StreamType(StreamKind kind)
{
    const GUID subtypes[] = {MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG2_TRANSPORT, FourCcSubtype("VISO")};
    return CMediaType(MEDIATYPE_Stream, subtypes[int(kind)]);
}

inline CMediaType AudioType(REFGUID subtype, const AudioFormat& format)
{
    CMediaType type(MEDIATYPE_Audio, subtype);
    type.SetFormatType(FORMAT_WaveFormatEx);
    // SetFormat copies the block, so the type may outlive the format passed in.
    type.SetFormat(&format, sizeof format);
    return type;
}

// Puts the tag into both the subtype and the format block, so the two agree; fields not named here
// keep their defaults.
inline CMediaType AudioType(std::uint16_t tag, std::uint16_t channels = 2, std::uint32_t rate = 48000)
{
    return AudioType(FourCcSubtype(tag),
                     {.wFormatTag = tag, .nChannels = channels, .nSamplesPerSec = rate, .wBitsPerSample = 16});
}

// The settings of an encoder, and a record of what the writer did to them.
struct EncoderSettings {
    LONG profile = 0;
    LONG standard = 0;
    LONG rateCode = 0;
    float frameRate = 25;
    LONG channels = 2;
    LONG sampleRate = 48000;
    // Put compares this with the value of whichever setter is called, so one number is refused for
    // all settings alike.
    LONG refusedValue = -1;
    bool hidden = false; // it does not offer its interface
};

// A source whose getters answer straight from `settings`, which a test may change at any time.
// Where Interface declares a virtual method of the same signature, the method here overrides it;
// elsewhere it is a plain member. That is why none of them can be marked `override`.
template <class Interface>
class Encoder : public Implements<TestSource, Interface> {
public:
    static constexpr HRESULT kRefusal = E_ACCESSDENIED;

    explicit Encoder(const CMediaType& type) : Implements<TestSource, Interface>(type) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        // Going straight to TestSource passes over the layer that adds Interface. The setting is
        // read at each query, so an encoder can be hidden later on.
        return settings.hidden ? TestSource::NonDelegatingQueryInterface(iid, object)
                               : Implements<TestSource, Interface>::NonDelegatingQueryInterface(iid, object);
    }

    // Each interface has some of these.
    STDMETHODIMP get_Profile(LONG* value) { return StoreResult(value, settings.profile); }
    STDMETHODIMP get_ProfileLevel(LONG* value) { return StoreResult(value, settings.profile); }
    STDMETHODIMP get_VideoStandard(LONG* value) { return StoreResult(value, settings.standard); }
    STDMETHODIMP get_FrameRateCode(LONG* value) { return StoreResult(value, settings.rateCode); }
    STDMETHODIMP get_FrameRate(float* value) { return StoreResult(value, settings.frameRate); }
    STDMETHODIMP get_Channels(LONG* value) { return StoreResult(value, settings.channels); }
    STDMETHODIMP get_SampleRate(LONG* value) { return StoreResult(value, settings.sampleRate); }
    STDMETHODIMP put_Profile(LONG value) { return Put("Profile", settings.profile, value); }
    // Shares its setting with put_Profile; only the name in `requests` tells which of the two was
    // called.
    STDMETHODIMP put_ProfileLevel(LONG value) { return Put("ProfileLevel", settings.profile, value); }
    STDMETHODIMP put_Channels(LONG value) { return Put("Channels", settings.channels, value); }
    STDMETHODIMP put_SampleRate(LONG value) { return Put("SampleRate", settings.sampleRate, value); }

    EncoderSettings settings;
    std::string requests;
    // Empty but callable, since Put calls it unchecked and an empty std::function would throw.
    std::function<void()> onChange = [] {};

private:
    HRESULT Put(const std::string& name, LONG& setting, LONG value)
    {
        // Recorded before the refusal, so refused requests show up too: put_Channels(1) adds
        // "Channels=1 " whatever comes of it.
        requests += name + '=' + std::to_string(value) + ' ';
        if (value == settings.refusedValue)
            return kRefusal;
        // Stored before onChange runs, so the callback already reads the new value. It also runs
        // when the value is the same as before, but not after a refusal.
        setting = value;
        onChange();
        return S_OK;
    }
};

} // namespace vorn::test
