/*
 * Translates the headers of AC-3 and DVD linear PCM into wave formats. GetAudioHeader picks the
 * reader by the payload's first byte and falls back to a search for the AC-3 sync word. The
 * readers take in all fields and then judge them once, relying on FieldReader to remember an
 * overrun. The conversions index their tables unchecked, so they should be given only headers that
 * a reader has accepted.
 */
#include "dicomwriter/streams/parsers/audio/private_audio.h"

#include "trace/trace.h"

#include <iterator>

namespace vorn {
namespace {

constexpr std::uint8_t kAc3Sync[] = {0x0B, 0x77};
constexpr std::size_t kShortestAc3Payload = 8;
constexpr std::uint32_t kAc3Rates[] = {48000, 44100, 32000};
constexpr int kAc3Channels[] = {2, 1, 2, 3, 3, 4, 4, 5}; // by acmod
constexpr int kAc3FrameSizeCodes = 38;
constexpr int kLastAc3Version = 8;

// ReadLpcmHeader lets codes 2 and 3 through, so a format's sampling rate and byte rate may be 0.
constexpr std::uint32_t kLpcmRates[] = {48000, 96000, 0, 0};

// Every two-bit code in these headers reserves its last value.
constexpr int kReserved = 3;

// Eight substreams of each kind.
constexpr std::uint8_t kSubstreamKindMask = 0xF8;
// The low three bits number the substream: 0x83 masked with 0xF8 gives 0x80, an AC-3 substream.
constexpr std::uint8_t kAc3Substreams = 0x80;
constexpr std::uint8_t kLpcmSubstreams = 0xA0;
constexpr std::size_t kSubstreamHeaderSize = 4;

ParseResult ReadAc3Format(AudioFormat& format, ByteSpan& data)
{
    const auto info = FindAc3Header(data);
    if (!info)
        return ParseResult::NotFound;
    format = Ac3ToWaveFormat(*info);
    return ParseResult::Found;
}

ParseResult ReadAc3Substream(AudioFormat& format, ByteSpan& data)
{
    // The size is what remains behind the substream header. A payload labelled as AC-3 answers
    // Failed when it cannot be read, whereas an unlabelled one gives NotFound.
    if (data.size() < kShortestAc3Payload)
        return ParseResult::Failed;
    if (ReadAc3Format(format, data) == ParseResult::Found)
        return ParseResult::Found;
    TraceFormat("\nGetAc3Header failed!!");
    return ParseResult::Failed;
}

ParseResult ReadLpcmSubstream(AudioFormat& format, ByteSpan data)
{
    // `data` is a copy here, so the caller's span stays at the start of the LPCM header.
    const auto header = ReadLpcmHeader(data);
    if (!header)
        return ParseResult::NotFound;
    format = LpcmToWaveFormat(*header);
    return ParseResult::Found;
}

} // namespace

std::optional<Ac3Info> ReadAc3Info(ByteSpan frame)
{
    FieldReader fields(frame);
    fields.Skip(16 + 16); // the sync word and a checksum
    Ac3Info info;
    info.fscod = fields.Bits(2);
    info.frmsizecod = fields.Bits(6);
    info.bsid = fields.Bits(5);
    info.bsmod = fields.Bits(3);
    info.acmod = fields.Bits(3);
    // The optional fields must be read in this order and only when present, as each one shifts
    // lfeon. With acmod 7 both mix levels precede it and it is bit 55; with acmod 2 only dsurmod
    // does and it is bit 53; with acmod 1 nothing does and it is bit 51.
    const bool hasThreeFrontChannels = (info.acmod & 1) != 0 && info.acmod != 1;
    const bool hasSurround = (info.acmod & 4) != 0;
    const bool isStereo = info.acmod == 2;
    if (hasThreeFrontChannels)
        info.cmixlev = fields.Bits(2);
    if (hasSurround)
        info.surmixlev = fields.Bits(2);
    if (isStereo)
        info.dsurmod = fields.Bits(2);
    info.lfeon = fields.Bits(1);

    // Absent fields are -1 and never decide the maximum over fscod, which is at least 0. A two-bit
    // code cannot exceed 3, so a maximum of 3 means that one of them is reserved.
    if (fields.Overran() || info.frmsizecod >= kAc3FrameSizeCodes || info.bsid > kLastAc3Version ||
        std::max({info.fscod, info.cmixlev, info.surmixlev, info.dsurmod}) == kReserved)
        return std::nullopt;
    return info;
}

std::optional<LpcmHeader> ReadLpcmHeader(ByteSpan bytes)
{
    FieldReader fields(bytes);
    LpcmHeader header;
    header.emphasis = fields.Flag();
    header.mute = fields.Flag();
    const bool firstReserved = fields.Flag();
    header.frameNumber = fields.Bits(5);
    header.quantization = fields.Bits(2);
    header.frequencyCode = fields.Bits(2);
    const bool secondReserved = fields.Flag();
    // Stored less one, so the count runs from 1 to 8.
    header.channels = fields.Bits(3) + 1;
    header.dynamicRange = fields.Bits(8);
    if (fields.Overran() || firstReserved || secondReserved || header.quantization == kReserved)
        return std::nullopt;
    return header;
}

std::optional<Ac3Info> FindAc3Header(ByteSpan& data)
{
    // Only the first match is tried. Without one `data` becomes empty, and ReadAc3Info then
    // overruns and gives nothing.
    const auto sync = std::search(data.begin(), data.end(), std::begin(kAc3Sync), std::end(kAc3Sync));
    data = data.subspan(sync - data.begin());
    return ReadAc3Info(data);
}

AudioFormat Ac3ToWaveFormat(const Ac3Info& info)
{
    const std::uint32_t rate = kAc3Rates[info.fscod];
    // The low-frequency channel counts as a full one: acmod 7 with lfeon set gives 5 + 1 = 6.
    return {.wFormatTag = wave_tag::kAc3,
            .nChannels = std::uint16_t(kAc3Channels[info.acmod] + info.lfeon),
            .nSamplesPerSec = rate,
            .nAvgBytesPerSec = 2 * rate,
            .nBlockAlign = 1,
            .wBitsPerSample = 16};
}

AudioFormat LpcmToWaveFormat(const LpcmHeader& header)
{
    const std::uint32_t rate = kLpcmRates[header.frequencyCode];
    // Two bytes for each channel: stereo at 48000 Hz has blocks of 4 bytes and 192000 bytes per
    // second.
    const auto blockSize = std::uint16_t(2 * header.channels);
    return {.wFormatTag = wave_tag::kLpcm,
            .nChannels = std::uint16_t(header.channels),
            .nSamplesPerSec = rate,
            .nAvgBytesPerSec = blockSize * rate,
            .nBlockAlign = blockSize,
            .wBitsPerSample = 16};
}

ParseResult GetAudioHeader(AudioFormat& format, ByteSpan& data, std::uint8_t& substream)
{
    // An empty payload becomes kind 0, which takes the AC-3 search and ends in NotFound.
    const std::uint8_t kind = data.empty() ? 0 : data[0] & kSubstreamKindMask;
    if (kind != kAc3Substreams && kind != kLpcmSubstreams)
        return ReadAc3Format(format, data);
    // The whole identifier is stored, number included, and it has to be taken before `data` moves
    // past it.
    substream = data[0];
    data = Tail(data, kSubstreamHeaderSize);
    return kind == kAc3Substreams ? ReadAc3Substream(format, data) : ReadLpcmSubstream(format, data);
}

} // namespace vorn
