// Recognises an elementary stream of MPEG audio or of AAC in ADTS, describes it, and then finds frame after frame.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_media_type.h"
#include "dicomwriter/streams/parsers/parse_result.h"
#include "trace/buffers/buffer.h"

namespace vorn {

// The base class keeps input until it is enough to decide on.
class CParseMpeg1Audio : public CBuffer {
public:
    struct Id3Tag {
        static constexpr std::size_t kHeaderSize = 10;

        int version;
        int revision;
        int flags;
        std::vector<std::uint8_t> bytes; // with the header
    };

    struct FrameExtent {
        std::size_t end; // from the start of the buffer
        int duration;    // in units of 90 kHz
    };

    // Looks for two matching frames in a row, in `data` and what earlier calls left undecided. On success `data`
    // begins at the first of them, and may then lie in this object's buffer.
    ParseResult ParseHeader(ByteSpan& data);

    // Finds the first whole frame of `buffer`. NeedMore asks for the same bytes again with more behind them.
    ParseResult FindNextFrame(ByteSpan buffer, FrameExtent& extent) const;

    void SetBitrateOverride(int bitsPerSecond);
    ParseResult SetExtraData(ByteSpan bytes);
    // Raw AAC has no headers to read, so its format is given, and ParseHeader accepts whatever comes.
    void SetRawAacFormat(std::uint32_t samplingRate, std::uint16_t channels);

    const AudioMediaType& MediaType() const { return m_mediaType; }
    const std::optional<Id3Tag>& GetId3Tag() const { return m_id3; }
    std::size_t GetId3Length() const { return m_id3 ? m_id3->bytes.size() : 0; }

private:
    struct Frame;

    bool Recognise(ByteSpan& data);
    bool SkipId3Tag(ByteSpan& data);
    bool FindFramePair(ByteSpan& data);
    ParseResult CheckFrame(ByteSpan bytes, Frame& frame) const;
    ParseResult ReadFrame(ByteSpan bytes, Frame& frame) const;
    ByteSpan FromSync(ByteSpan bytes) const;

    bool m_recognised = false;
    std::optional<std::uint8_t> m_syncByte; // the second header byte, which every frame of a stream repeats
    std::optional<int> m_bitrateOverride;
    std::optional<AudioFormat> m_rawAac;
    std::vector<std::uint8_t> m_extraData;
    std::optional<Id3Tag> m_id3;
    AudioMediaType m_mediaType;
};

} // namespace vorn
