// Finds the sequence header, the parameter sets in front of a slice, in a buffer of H.264 in start-code form.
#pragma once

#include "dicomwriter/streams/parsers/parse_result.h"
#include "dicomwriter/streams/parsers/video/nal_units.h"
#include "trace/buffers/buffer.h"

#include <optional>

namespace vorn {

class CParseH264 {
public:
    using H264StreamInfo = h264::H264StreamInfo;

    enum class State {
        Searching,
        Incomplete, // the last buffer ended inside a header
        Found,
    };

    // Frame flags: what kind of slice followed the parameter sets.
    static constexpr unsigned kIdrSlice = 16;
    static constexpr unsigned kNonIdrSlice = 32;

    // On success `data` begins at the header's start code.
    ParseResult ParseHeader(ByteSpan& data);

    // Reads a header that begins at the first start code, without looking further.
    ParseResult FindSequenceHeader(ByteSpan data, ByteSpan& header, H264StreamInfo& info);

    // Reads the first sequence parameter set. `data` begins with a start code, and another must follow the set.
    static ParseResult ParseSPS(H264StreamInfo& info, ByteSpan data);
    static ParseResult ParseSPSAt(H264StreamInfo& info, ByteSpan data, std::size_t& position);

    ParseResult SetVideoInfo(const H264StreamInfo& info, ByteSpan header);
    // Keeps the header when it describes the size and the rate that are already known.
    ParseResult CompareVideoInfo(const H264StreamInfo& info, ByteSpan header);

    // Takes the two slice bits from `flags`, and returns those that changed.
    unsigned SetFrameFlags(unsigned flags);

    // Units lie behind start codes until they are said to lie behind big-endian lengths, the sync words, of 1 to 4
    // bytes.
    void SetSyncWordLength(std::size_t length) { m_syncWordLength = length; }
    std::optional<std::uint32_t> ReadSyncWord(ByteSpan data, std::size_t offset = 0) const;
    // The bytes from the unit after the one that `data` begins with; none when there is no other.
    ByteSpan FindNextUnit(ByteSpan data) const;

    // Room in which a caller may keep the end of one buffer for the next.
    ParseResult GrowTail(int size);
    CBuffer& TailBuffer() { return m_tail; }

    void FreeParamSets();

    State GetState() const { return m_state; }
    unsigned FrameFlags() const { return m_frameFlags; }
    const H264StreamInfo& StreamInfo() const { return m_info; }
    const CBuffer& ConfirmedHeader() const { return m_confirmedHeader; }
    const ParamSetArray& SequenceSets() const { return m_sequenceSets; }
    const ParamSetArray& PictureSets() const { return m_pictureSets; }

private:
    void NoteFirstSlice(int type, int headerUnits);

    State m_state = State::Searching;
    unsigned m_frameFlags = 8;
    std::size_t m_syncWordLength = 0;
    H264StreamInfo m_info;
    CBuffer m_confirmedHeader;
    CBuffer m_tail;
    ParamSetArray m_sequenceSets;
    ParamSetArray m_pictureSets;
};

} // namespace vorn
