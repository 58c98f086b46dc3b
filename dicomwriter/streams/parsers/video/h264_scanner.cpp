/*
 * Turns the units gathered by UnitScanner into a stream description and a frame count. Until the
 * parser reports a header, parameter sets are put back behind start codes and handed to it
 * together with the next slice. Separately, the sets fill two maps, from picture set to sequence
 * set and from there to a slice layout. A slice is counted only through these maps, so both of its
 * sets must have come before it.
 */
#include "dicomwriter/streams/parsers/video/h264_scanner.h"

#include "codecs/h264/headers/sps.h"

#include <utility>

namespace vorn {
namespace {

using namespace h264;

// More than scaling lists and a full cycle of offsets can take, escaped.
constexpr std::size_t kLongestSequenceSet = 8192;
// Enough of a picture parameter set for its two identifiers, and of a slice for its field flags.
constexpr std::size_t kUnitHeadSize = 16;
constexpr std::size_t kLongestHeader = 2 * kLongestSequenceSet;

constexpr std::uint32_t kMaxPps = 256;
constexpr int kShortestFrameNum = 4;
constexpr std::uint32_t kLongestFrameNum = 16;

bool HasSliceHeader(int type)
{
    return type == NALU_TYPE_SLICE || type == NALU_TYPE_DPA || type == NALU_TYPE_IDR;
}

} // namespace

std::optional<H264StreamInfo> H264Scanner::Description() const
{
    return m_parser.GetState() == CParseH264::State::Found ? std::optional(m_parser.StreamInfo()) : std::nullopt;
}

std::size_t H264Scanner::BeginUnit(std::uint8_t code)
{
    const int type = NalType(code);
    if (type == NALU_TYPE_SPS)
        return kLongestSequenceSet;
    return type == NALU_TYPE_PPS || HasSliceHeader(type) ? kUnitHeadSize : 0;
}

void H264Scanner::ReadUnit(ByteSpan head)
{
    if (!Description())
        SeekDescription(head);

    LoadPayload(head);
    const int type = NalType(head[0]);
    if (type == NALU_TYPE_SPS)
        ReadSequenceSet();
    else if (type == NALU_TYPE_PPS)
        ReadPictureSet();
    else
        ReadSlice();
}

void H264Scanner::SeekDescription(ByteSpan unit)
{
    if (!HasSliceHeader(NalType(unit[0]))) {
        // The size is tested before a set is added, so the buffer can pass the limit by one unit.
        if (m_header.size() < kLongestHeader)
            WriteAnnexBUnit(m_header, unit);
        return;
    }
    // The slice goes in even at the limit, since a description needs one behind the sets. The
    // buffer is emptied whether or not the parser succeeds, so the next try starts with fresh
    // sets.
    WriteAnnexBUnit(m_header, unit);
    ByteSpan header = m_header;
    m_parser.ParseHeader(header);
    m_header.clear();
}

void H264Scanner::LoadPayload(ByteSpan unit)
{
    m_unescaped.assign(unit.begin(), unit.end());
    const int end = EBSPtoRBSP(m_unescaped.data(), int(m_unescaped.size()), 1);
    // The unit's header byte is left out, so reading starts at the first payload field.
    m_bits.Load(m_unescaped.data() + 1, end - 1);
}

void H264Scanner::ReadSequenceSet()
{
    SPS sps;
    const int result = Guarded([&] {
        InterpretSPS(m_bits, sps);
        Require(sps.seq_parameter_set_id < kMaxSps);
        Require(sps.log2_max_frame_num_minus4 <= kLongestFrameNum - kShortestFrameNum);
        return kOk;
    });
    // A set that fails a check leaves the earlier layout of its identifier in force. A coded 0
    // gives a frame_num of 4 bits, the largest accepted value, 12, gives 16.
    if (result == kOk)
        m_layouts[sps.seq_parameter_set_id] = {int(sps.log2_max_frame_num_minus4) + kShortestFrameNum,
                                               sps.separate_colour_plane_flag, !sps.frame_mbs_only_flag};
}

void H264Scanner::ReadPictureSet()
{
    const std::uint32_t id = ue_v(m_bits);
    const std::uint32_t sequenceSetId = ue_v(m_bits);
    // The sequence set need not be known yet: FindLayout looks it up when a slice arrives.
    if (id < kMaxPps && !m_bits.Overrun())
        m_sequenceSetOf[id] = sequenceSetId;
}

// H.264, 7.3.3. However a picture is cut into slices, exactly one of them begins at its first macroblock.
void H264Scanner::ReadSlice()
{
    const std::uint32_t firstMacroblock = ue_v(m_bits);
    ue_v(m_bits); // slice_type
    const SliceLayout* const layout = firstMacroblock == 0 ? FindLayout(ue_v(m_bits)) : nullptr;
    // With separate colour planes, each plane has its own slice at macroblock 0, so only plane 0
    // counts.
    if (!layout || m_bits.Overrun() || (layout->hasColourPlane && u_v(2, m_bits) != 0))
        return;

    const std::uint32_t frameNum = u_v(layout->frameNumBits, m_bits);
    const bool isField = layout->mayBeField && u_1(m_bits);
    CountPicture(isField ? std::optional(Field{frameNum, u_1(m_bits)}) : std::nullopt);
}

const H264Scanner::SliceLayout* H264Scanner::FindLayout(std::uint32_t pictureSetId) const
{
    const auto sequenceSet = m_sequenceSetOf.find(pictureSetId);
    const auto layout = sequenceSet != m_sequenceSetOf.end() ? m_layouts.find(sequenceSet->second) : m_layouts.end();
    return layout != m_layouts.end() ? &layout->second : nullptr;
}

// A second field directly follows its first, with the same number and the other parity (H.264, 3.30).
void H264Scanner::CountPicture(std::optional<Field> field)
{
    // The waiting field is taken out first, so neither a frame nor a completed pair leaves one
    // behind. Top and bottom fields numbered 5 add one frame; another top field numbered 5 begins
    // the next.
    const std::optional<Field> first = std::exchange(m_unpairedField, std::nullopt);
    if (first && field && first->frameNum == field->frameNum && first->isBottom != field->isBottom)
        return;
    m_unpairedField = field;
    ++m_frames;
}

} // namespace vorn
