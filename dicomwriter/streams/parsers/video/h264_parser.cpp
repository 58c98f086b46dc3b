/*
 * Looks in start-code data for an H.264 header, a run of parameter sets and other leading units
 * that ends at the first slice, and keeps its sets and video information. ParseHeader tries each
 * unit in turn as the start of such a run; FindSequenceHeader measures the run and has its
 * sequence set decoded. Once a confirmed header is held, new video information is compared with
 * the old instead of replacing it.
 */
#include "dicomwriter/streams/parsers/video/h264_parser.h"

#include "dicomwriter/streams/parsers/video/start_codes.h"
#include "trace/trace.h"

namespace vorn {
namespace {

using namespace h264;

// This code, with its forbidden bit set, marks a stream that is not H.264 at all.
constexpr int kForeignUnit = 0x93;
constexpr int kFewestHeaderUnits = 2;

// `unit` begins with a start code that has a byte behind it.
int TypeOf(ByteSpan unit)
{
    return NalType(unit[kStartCodeSize]);
}

bool IsParameterSet(int type)
{
    return type == NALU_TYPE_SPS || type == NALU_TYPE_PPS;
}

bool IsHeaderUnit(int type)
{
    return IsParameterSet(type) || type == NALU_TYPE_SEI || type == NALU_TYPE_AUD;
}

ParseResult ReadSequenceSet(H264StreamInfo& info, ByteSpan unit)
{
    const NaluPtr nalu(AllocNALU(int(unit.size())));
    const DecoderPtr decoder(V264_CreateDecoderObject());
    if (!nalu || !decoder)
        return ParseResult::OutOfMemory;
    if (!FillNALU(*nalu, unit.data(), int(unit.size())))
        return ParseResult::NotFound;
    // Has to come before ProcessSPS, because the escape bytes of a NAL unit would shift the fields
    // that are read.
    NALUtoRBSP(*nalu);
    return ProcessSPS(decoder.get(), *nalu, &info) == kOk ? ParseResult::Found : ParseResult::NotFound;
}

} // namespace

ParseResult CParseH264::ParseHeader(ByteSpan& data)
{
    for (ByteSpan unit = FromStartCode(data); !unit.empty(); unit = NextUnit(unit)) {
        ByteSpan header;
        H264StreamInfo info;
        const ParseResult result = FindSequenceHeader(unit, header, info);
        if (result == ParseResult::NotFound)
            continue;
        // The caller gets NotFound with `data` unmoved; only m_state tells that more bytes may
        // complete the header.
        if (result == ParseResult::NeedMore) {
            m_state = State::Incomplete;
            break;
        }
        if (result != ParseResult::Found)
            return result;

        const std::vector<ByteSpan> units = SplitAnnexB(header);
        m_sequenceSets = CopyUnitsOfType(units, NALU_TYPE_SPS);
        m_pictureSets = CopyUnitsOfType(units, NALU_TYPE_PPS);
        m_state = State::Found;
        data = unit;
        return SetVideoInfo(info, header);
    }
    return ParseResult::NotFound;
}

ParseResult CParseH264::FindSequenceHeader(ByteSpan data, ByteSpan& header, H264StreamInfo& info)
{
    const ByteSpan first = FromStartCode(data);
    // A delimiter in front is not a start: ParseHeader comes back with the next unit, and the run
    // begins at the parameter set.
    if (!first.empty() && !IsParameterSet(TypeOf(first)))
        return ParseResult::NotFound;

    int headerUnits = 0;
    ByteSpan unit = first;
    for (; !unit.empty() && IsHeaderUnit(TypeOf(unit)); unit = NextUnit(unit))
        ++headerUnits;
    if (unit.empty())
        return ParseResult::NeedMore;

    const int type = TypeOf(unit);
    if (type != NALU_TYPE_IDR && type != NALU_TYPE_SLICE)
        return type == kForeignUnit ? ParseResult::Unsupported : ParseResult::NotFound;
    // Noted before the count is tested, so a slice behind fewer than two header units is recorded
    // too.
    NoteFirstSlice(type, headerUnits);
    if (headerUnits < kFewestHeaderUnits)
        return ParseResult::NotFound;
    // Both views end together, so their sizes differ by the length of the run: 60 less 40 leaves a
    // header of 20 bytes.
    header = first.first(first.size() - unit.size());
    return ParseSPS(info, header);
}

void CParseH264::NoteFirstSlice(int type, int headerUnits)
{
    if (type == NALU_TYPE_IDR) {
        SetFrameFlags(kIdrSlice);
        return;
    }
    if (headerUnits >= kFewestHeaderUnits)
        TraceFormat("\nThis file does not have an IDR frame!");
    // An IDR slice seen earlier is not displaced by a plain one.
    if ((m_frameFlags & kIdrSlice) == 0)
        SetFrameFlags(kNonIdrSlice);
}

ParseResult CParseH264::ParseSPS(H264StreamInfo& info, ByteSpan data)
{
    std::size_t position = 0;
    return ParseSPSAt(info, data, position);
}

ParseResult CParseH264::ParseSPSAt(H264StreamInfo& info, ByteSpan data, std::size_t& position)
{
    ByteSpan unit = BeginsWithStartCode(data) ? FromStartCode(data) : ByteSpan();
    while (!unit.empty() && TypeOf(unit) != NALU_TYPE_SPS)
        unit = NextUnit(unit);
    if (unit.empty())
        return ParseResult::NotFound;
    const ByteSpan next = NextUnit(unit);
    // A unit's end is known only from the next start code, so a sequence set that comes last is
    // not decoded yet.
    if (next.empty())
        return ParseResult::NeedMore;
    position = data.size() - unit.size();
    // Cuts off the next unit and the start code: 50 bytes, of which 30 belong to `next`, leave 20
    // - 3 = 17.
    return ReadSequenceSet(info, unit.first(unit.size() - next.size()).subspan(kStartCodeSize));
}

ParseResult CParseH264::SetVideoInfo(const H264StreamInfo& info, ByteSpan header)
{
    if (m_confirmedHeader.Used() > 0)
        return CompareVideoInfo(info, header);
    m_info = info;
    return ParseResult::Found;
}

ParseResult CParseH264::CompareVideoInfo(const H264StreamInfo& info, ByteSpan header)
{
    // On a match the new bytes become the confirmed header, and what Set returns goes out as a
    // ParseResult, so its numbers must be those of that enum. On a change the old header and
    // m_info stay.
    if (info.width == m_info.width && info.height == m_info.height && info.frameRate == m_info.frameRate)
        return ParseResult(m_confirmedHeader.Set(header.data(), int(header.size())));
    TraceFormat("\nCBaseParse::CompareVideoInfo: The video size has changed! Send graph rebuild notification");
    return ParseResult::Found;
}

unsigned CParseH264::SetFrameFlags(unsigned flags)
{
    // Only the two slice bits can flip: going from kNonIdrSlice to kIdrSlice changes both, and
    // both are returned.
    const unsigned changed = (m_frameFlags ^ flags) & (kIdrSlice | kNonIdrSlice);
    m_frameFlags ^= changed;
    return changed;
}

std::optional<std::uint32_t> CParseH264::ReadSyncWord(ByteSpan data, std::size_t offset) const
{
    FieldReader fields(Tail(data, offset));
    const std::uint32_t word = fields.Bits(int(8 * m_syncWordLength));
    return fields.Overran() ? std::nullopt : std::optional(word);
}

ByteSpan CParseH264::FindNextUnit(ByteSpan data) const
{
    if (m_syncWordLength == 0)
        return NextUnit(data);
    // The prefix holds the unit's length: with a four-byte prefix that reads 16, the next unit
    // begins 20 bytes on. An incomplete prefix counts as 0.
    return Tail(Tail(data, m_syncWordLength), ReadSyncWord(data).value_or(0));
}

ParseResult CParseH264::GrowTail(int size)
{
    return m_tail.Reserve(size) ? ParseResult::Found : ParseResult::OutOfMemory;
}

void CParseH264::FreeParamSets()
{
    FreeParamSetArray(m_sequenceSets);
    FreeParamSetArray(m_pictureSets);
}

} // namespace vorn
