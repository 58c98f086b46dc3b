/*
 * Recognises a stream by two matching frames in a row and then measures one frame at a time.
 * ParseHeader keeps undecided bytes in the base class's buffer between calls; once it succeeds,
 * the media type and the second sync byte are fixed, and FromSync accepts only headers that repeat
 * that byte. Both phases share ReadFrame, which tells ADTS from MPEG audio. The bitrate override
 * and the extra data are built into the media type, so they have to be set before recognition.
 */
#include "dicomwriter/streams/parsers/audio/mpeg_audio_parser.h"

#include <new>
#include <string_view>

namespace vorn {
namespace {

constexpr std::uint8_t kFirstSyncByte = 0xFF;
constexpr std::uint8_t kRestOfSync = 0xF0;
constexpr std::size_t kSyncSize = 2;
constexpr int kClockRate = 90000;

} // namespace

struct CParseMpeg1Audio::Frame {
    std::size_t size = 0;
    int bitrate = 0; // ADTS states none
    bool isFreeFormat = false;
    int duration = 0;
    AudioMediaType type;

    // Frames of one bitrate differ by their padding byte at most; those of ADTS and of free format have lengths of
    // their own.
    bool IsLike(const Frame& other) const
    {
        // The sizes are unsigned, so the smaller is taken from the larger. Sizes of 417 and 418
        // match, 417 and 419 do not.
        const std::size_t difference = size > other.size ? size - other.size : other.size - size;
        return bitrate == other.bitrate && (bitrate == 0 || isFreeFormat || difference < 2) &&
               CompareWaveFormats(type.Format(), other.type.Format());
    }
};

ParseResult CParseMpeg1Audio::ParseHeader(ByteSpan& data)
{
    if (m_recognised)
        return ParseResult::Found;
    // With bytes left over, the new ones must join them to be scanned as one piece; otherwise
    // `data` is scanned where it lies, without a copy.
    if (Used() > 0 && FAILED(AppendBytes(data.data(), int(data.size()))))
        return ParseResult::OutOfMemory;

    ByteSpan bytes = Used() > 0 ? Bytes() : data;
    m_recognised = Recognise(bytes);
    // Only the part from the undecided position on is kept. It may itself be a range of the buffer
    // that Set is filling.
    if (!m_recognised)
        return FAILED(Set(bytes.data(), int(bytes.size()))) ? ParseResult::OutOfMemory : ParseResult::NotFound;
    data = bytes;
    return ParseResult::Found;
}

// Leaves `data` at the first frame, or at the bytes that more input may still decide.
bool CParseMpeg1Audio::Recognise(ByteSpan& data)
{
    if (!m_rawAac)
        return SkipId3Tag(data) && FindFramePair(data);
    // Built again although SetRawAacFormat has done so, which picks up extra data that was set in
    // between.
    m_mediaType = RawAacMediaType(*m_rawAac, m_extraData);
    return true;
}

// ID3v2.4, 3.1: "ID3", version, revision, flags, and a size in four groups of seven bits.
bool CParseMpeg1Audio::SkipId3Tag(ByteSpan& data)
{
    constexpr std::string_view kMark = "ID3";
    // Fewer than three bytes match if they are a beginning of the mark, even when there are none;
    // the size test below then waits for more.
    const ByteSpan start = Head(data, kMark.size());
    if (!std::equal(start.begin(), start.end(), kMark.begin()))
        return true;
    if (data.size() < Id3Tag::kHeaderSize)
        return false;

    // The groups 0, 0, 2, 1 give 2 * 128 + 1 = 257. The stated size leaves out the header, so the
    // whole tag has 267 bytes.
    std::size_t size = 0;
    for (const std::uint8_t group : data.subspan(6, 4))
        size = size << 7 | (group & 0x7F);
    size += Id3Tag::kHeaderSize;
    if (data.size() < size)
        return false;
    m_id3 = Id3Tag{data[3], data[4], data[5], {data.begin(), data.begin() + size}};
    // The tag is passed even if no frames are found behind it yet, so later calls do not meet it
    // again; m_id3 has its own copy.
    data = data.subspan(size);
    return true;
}

bool CParseMpeg1Audio::FindFramePair(ByteSpan& data)
{
    // `data` itself is the cursor, so returning early leaves it at the candidate that needs more
    // bytes, and ParseHeader keeps them from there.
    for (data = FromSync(data); !data.empty(); data = FromSync(Tail(data, kSyncSize))) {
        Frame first;
        Frame second;
        ParseResult result = CheckFrame(data, first);
        if (result == ParseResult::Found)
            result = CheckFrame(data.subspan(first.size), second);
        if (result == ParseResult::NeedMore)
            return false;
        if (result == ParseResult::Found && first.IsLike(second)) {
            m_mediaType = first.type;
            m_syncByte = data[1];
            return true;
        }
    }
    return false;
}

// A frame must be followed by the end of the bytes, or by the sync bytes of its like.
ParseResult CParseMpeg1Audio::CheckFrame(ByteSpan bytes, Frame& frame) const
{
    if (const ParseResult result = ReadFrame(bytes, frame); result != ParseResult::Found)
        return result;
    // At the end of the bytes, Head gives one byte or none, and only those are compared, so a
    // frame that ends the input passes.
    const ByteSpan next = Head(bytes.subspan(frame.size), kSyncSize);
    return std::equal(next.begin(), next.end(), bytes.begin()) ? ParseResult::Found : ParseResult::NotFound;
}

ParseResult CParseMpeg1Audio::ReadFrame(ByteSpan bytes, Frame& frame) const
{
    if (bytes.size() < CMpegAudioHeader::kSize)
        return ParseResult::NeedMore;
    // This has to come first, since CMpegAudioHeader::Read refuses the layer code that marks ADTS.
    if (AdtsHeader::IsAnnouncedBy(bytes[1])) {
        if (bytes.size() < AdtsHeader::kSize)
            return ParseResult::NeedMore;
        const auto header = AdtsHeader::Read(bytes);
        if (!header)
            return ParseResult::NotFound;
        frame.size = header->frameSize;
        // Rounded down to whole ticks: 1024 samples at 44100 Hz last 2089.
        frame.duration = AdtsHeader::kSamplesPerFrame * kClockRate / header->samplingRate;
        frame.type = AdtsMediaType(*header, m_extraData);
    } else {
        const auto header = CMpegAudioHeader::Read(WordAt(bytes, 0));
        if (!header)
            return ParseResult::NotFound;
        frame.size = header->FrameSize();
        frame.bitrate = header->bitrate;
        frame.isFreeFormat = header->IsFreeFormat();
        frame.duration = header->SamplesPerFrame() * kClockRate / header->samplingRate;
        // The override changes the described bitrate only; the frame's size and its comparison
        // still use the header's.
        frame.type = MpegAudioMediaType(*header, m_bitrateOverride.value_or(header->bitrate));
    }
    // The frame is filled in even when its bytes are incomplete, and FindNextFrame relies on that
    // for isFreeFormat.
    return frame.size <= bytes.size() ? ParseResult::Found : ParseResult::NeedMore;
}

// A last byte that may be half of a sync counts, since the next piece may complete it.
ByteSpan CParseMpeg1Audio::FromSync(ByteSpan bytes) const
{
    const auto sync = std::adjacent_find(bytes.begin(), bytes.end(), [this](std::uint8_t first, std::uint8_t second) {
        return first == kFirstSyncByte && (m_syncByte ? second == *m_syncByte : (second & kRestOfSync) == kRestOfSync);
    });
    if (sync == bytes.end() && !bytes.empty() && bytes.back() == kFirstSyncByte)
        return bytes.last(1);
    return bytes.subspan(sync - bytes.begin());
}

ParseResult CParseMpeg1Audio::FindNextFrame(ByteSpan buffer, FrameExtent& extent) const
{
    for (ByteSpan bytes = FromSync(buffer); !bytes.empty(); bytes = FromSync(bytes.subspan(1))) {
        Frame frame;
        const ParseResult result = ReadFrame(bytes, frame);
        // Tested before NeedMore, because more bytes would not reveal the length of such a frame.
        if (frame.isFreeFormat)
            break;
        if (result == ParseResult::NeedMore)
            return result;
        if (result != ParseResult::Found)
            continue;

        // Some encoders pad a frame of MPEG audio without saying so in its header.
        ByteSpan rest = bytes.subspan(frame.size);
        // The span has size 1 when no sync begins at `rest` but its second byte is 0xFF, as in 00
        // FF. That one byte is then counted as part of the frame. A lone last byte is left alone,
        // as nothing behind it can confirm this.
        if (frame.bitrate != 0 && FromSync(Head(rest, kSyncSize)).size() == 1 && rest.size() > 1)
            rest = rest.subspan(1);
        // The end counts whatever was skipped before the sync: 10 stray bytes and a frame of 417
        // give 427.
        extent = {buffer.size() - rest.size(), frame.duration};
        return result;
    }
    return ParseResult::NotFound;
}

void CParseMpeg1Audio::SetBitrateOverride(int bitsPerSecond)
{
    // Zero is kept as an override; only a negative value removes it.
    m_bitrateOverride = bitsPerSecond < 0 ? std::nullopt : std::optional(bitsPerSecond);
}

ParseResult CParseMpeg1Audio::SetExtraData(ByteSpan bytes)
{
    try {
        m_extraData.assign(bytes.begin(), bytes.end());
        return ParseResult::Found;
    } catch (const std::bad_alloc&) {
        return ParseResult::OutOfMemory;
    }
}

void CParseMpeg1Audio::SetRawAacFormat(std::uint32_t samplingRate, std::uint16_t channels)
{
    m_rawAac = AudioFormat{.nChannels = channels, .nSamplesPerSec = samplingRate};
    m_mediaType = RawAacMediaType(*m_rawAac, m_extraData);
}

} // namespace vorn
