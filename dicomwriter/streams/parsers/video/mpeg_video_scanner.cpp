/*
 * Counts pictures and frames from start codes, and keeps the raw bytes of the first sequence
 * header and its extension for parsing on request. BeginUnit sees each unit's code and asks for
 * bytes only where fields matter; ReadUnit receives them later. The header is complete once its
 * sequence extension has been read, or once another kind of unit shows that there is none. Each
 * picture after the header is first counted as a frame, and its coding extension may then take
 * that back.
 */
#include "dicomwriter/streams/parsers/video/mpeg_video_scanner.h"

#include "trace/trace.h"

#include <initializer_list>
#include <utility>

namespace vorn {
namespace {

constexpr std::uint8_t kPictureCode = 0x00;
constexpr std::uint8_t kLastSliceCode = 0xAF;
constexpr std::uint8_t kUserDataCode = 0xB2;
constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
constexpr std::uint8_t kExtensionCode = 0xB5;
constexpr std::uint8_t kGroupCode = 0xB8;

// With the code byte; quantiser matrices are not needed.
constexpr std::size_t kSequenceHeaderSize = 9;
// The sequence extension fills 48 bits, 6 bytes after the code byte. The picture structure lies
// within the first 3 of them.
constexpr std::size_t kExtensionSize = 7;

constexpr int kSequenceExtension = 1;
constexpr int kCodingExtension = 8;
constexpr std::uint32_t kFramePicture = 3;

// By frame_rate_code (Table 6-4), in units of 100 ns.
constexpr int kFramePeriods[16] = {0, 417083, 416667, 400000, 333667, 333333, 200000, 166833, 166667};
constexpr std::uint32_t kRateCode24 = 2;
constexpr std::uint32_t kRateCode25 = 3;

// By aspect_ratio_information, from 1 (Table 6-3).
constexpr std::pair<int, int> kAspectRatios[] = {{1, 1}, {4, 3}, {16, 9}, {221, 100}};

constexpr std::uint32_t kChroma422 = 2;
constexpr std::uint32_t kChroma444 = 3;
constexpr int kVbvUnit = 2048;

using Names = std::initializer_list<std::pair<int, const char*>>;

const Names kExtensionNames = {{1, " - SEQ_ID      "}, {2, " - DISP_ID     "}, {3, " - QUANT_ID    "},
                               {5, " - SEQSCAL_ID  "}, {7, " - PANSCAN_ID  "}, {8, " - CODING_ID   "},
                               {9, " - SPATSCAL_ID "}, {10, " - TEMPSCAL_ID "}};
const Names kProfileNames = {{MpegSequence::kHighProfile, "High"},
                             {MpegSequence::kMainProfile, "Main"},
                             {MpegSequence::kSimpleProfile, "Simple"}};
const Names kLevelNames = {{MpegSequence::kHighLevel, "High"},
                           {MpegSequence::kHigh1440Level, "High1440"},
                           {MpegSequence::kMainLevel, "Main"},
                           {MpegSequence::kLowLevel, "Low"}};

const char* NameOf(int code, Names names, const char* otherwise)
{
    const auto* const found = std::ranges::find(names, code, &Names::value_type::first);
    return found != names.end() ? found->second : otherwise;
}

std::optional<MpegSequence> ReadSequenceHeader(ByteSpan bytes)
{
    FieldReader fields(bytes);
    MpegSequence sequence;
    // These are the low 12 bits of each size; an extension can add two more to width and height,
    // while the two SizeValue fields stay as read.
    sequence.width = sequence.horizontalSizeValue = fields.Bits(12);
    sequence.height = sequence.verticalSizeValue = fields.Bits(12);
    const std::uint32_t aspectCode = fields.Bits(4);
    const std::uint32_t rateCode = fields.Bits(4);
    sequence.bitRateValue = fields.Bits(18);
    if (!fields.Flag()) {
        TraceFormat("\n marker_bit %x ", 0);
        return std::nullopt;
    }
    // The unit is 2048 bytes, so a coded 112 gives 229376.
    sequence.vbvBufferBytes = fields.Bits(10) * kVbvUnit;
    sequence.constrainedParameters = fields.Flag() ? 6 : 4;
    // This check keeps the table index below in the range 0 to 3.
    if (aspectCode == 0 || aspectCode > std::size(kAspectRatios))
        return std::nullopt;

    sequence.aspectNumerator = kAspectRatios[aspectCode - 1].first;
    sequence.aspectDenominator = kAspectRatios[aspectCode - 1].second;
    // MPEG-1 has only 4:2:0, with chroma halved both ways; an extension recomputes both sizes.
    sequence.chromaWidth = sequence.width / 2;
    sequence.chromaHeight = sequence.height / 2;
    // Four bits cannot index past the 16 entries. Code 0 and the codes above 8 give a period of 0.
    sequence.framePeriod = kFramePeriods[rateCode];
    sequence.isPal = rateCode == kRateCode24 || rateCode == kRateCode25;
    return sequence;
}

void ApplySequenceExtension(ByteSpan bytes, MpegSequence& sequence)
{
    FieldReader fields(bytes);
    fields.Skip(4); // the extension's identifier
    sequence.profileAndLevel = fields.Bits(8);
    // For example, 0x48 gives profile 4 and level 8, which are Main and Main.
    sequence.profile = sequence.profileAndLevel >> 4;
    sequence.level = sequence.profileAndLevel & 0x0F;
    fields.Skip(1); // progressive_sequence
    const std::uint32_t chromaFormat = fields.Bits(2);
    // The high bits must be in place before the chroma sizes are derived. A coded width of 0 with
    // high bits 1 becomes 4096.
    sequence.width |= fields.Bits(2) << 12;
    sequence.height |= fields.Bits(2) << 12;
    sequence.chromaWidth = chromaFormat == kChroma444 ? sequence.width : sequence.width / 2;
    // Only 4:2:0 halves the height: 1920x1088 in 4:2:2 has chroma of 960x1088.
    sequence.chromaHeight = chromaFormat >= kChroma422 ? sequence.height : sequence.height / 2;
    fields.Skip(12 + 1 + 8 + 1); // bit rate, marker, buffer size, low_delay
    const int rateNumerator = fields.Bits(2) + 1;
    const int rateDenominator = fields.Bits(5) + 1;
    // The fraction multiplies the rate, so the period takes its inverse: 400000 with numerator 2
    // and denominator 1 becomes 200000. The product stays within an int, as the denominator is at
    // most 32.
    sequence.framePeriod = sequence.framePeriod * rateDenominator / rateNumerator;
}

void TraceSequence(const MpegSequence& sequence)
{
    TraceFormat("\n width         %d ", sequence.width);
    TraceFormat("\n height        %d ", sequence.height);
    TraceFormat("\n frame period  %d ", sequence.framePeriod);
    TraceFormat("\n video format  %s ", sequence.isPal ? "PAL" : "NTSC");
    TraceFormat("\n profile       %s ", NameOf(sequence.profile, kProfileNames, "i don't know "));
    TraceFormat("\n level         %s ", NameOf(sequence.level, kLevelNames, "i don't know"));
}

} // namespace

std::optional<MpegSequence> CMpegVideoScanner::ParseSequenceHeader() const
{
    std::optional<MpegSequence> sequence = ReadSequenceHeader(m_header);
    if (!sequence)
        return std::nullopt;
    // Without an extension the stream is taken as MPEG-1, and profile and level stay 0.
    if (!m_extension.empty())
        ApplySequenceExtension(m_extension, *sequence);
    TraceSequence(*sequence);
    return sequence;
}

std::size_t CMpegVideoScanner::BeginUnit(std::uint8_t code)
{
    // Only extensions and user data may stand between the header and its sequence extension. This
    // test comes before m_headerSeen is set below, so the first header does not complete itself.
    // Its bytes are already stored by then, because the scanner finishes one unit before it begins
    // the next.
    if (m_headerSeen && code != kExtensionCode && code != kUserDataCode)
        m_headerComplete = true;

    // Later sequence headers ask for no bytes, so the first one is never overwritten.
    if (code == kSequenceHeaderCode)
        return std::exchange(m_headerSeen, true) ? 0 : kSequenceHeaderSize;
    if (code == kPictureCode)
        CountPicture();
    else if (code > kLastSliceCode && code <= kGroupCode)
        TraceFormat("\n %x", code);
    return code == kExtensionCode ? kExtensionSize : 0;
}

void CMpegVideoScanner::ReadUnit(ByteSpan head)
{
    const ByteSpan fields = head.subspan(1);
    if (head[0] == kSequenceHeaderCode)
        m_header.assign(fields.begin(), fields.end());
    else
        ReadExtension(fields);
}

void CMpegVideoScanner::CountPicture()
{
    if (++m_pictures > 1)
        TraceFormat("\r frame count   %d", int(m_pictures));
    // Pictures before the first header count as pictures but not as frames.
    if (m_headerSeen)
        ++m_frames;
}

void CMpegVideoScanner::ReadExtension(ByteSpan fields)
{
    const int identifier = FieldReader(fields).Bits(4);
    TraceFormat("%s", NameOf(identifier, kExtensionNames, " ---------------- this is a bad sequnce"));
    // A sequence extension repeated with a later header is ignored, as the first header is
    // complete by then.
    if (identifier == kSequenceExtension && m_headerSeen && !m_headerComplete) {
        m_extension.assign(fields.begin(), fields.end());
        m_headerComplete = true;
    } else if (identifier == kCodingExtension && m_frames > 0) {
        PairFields(fields);
    }
}

// The picture has been counted as a frame; a second field takes that back.
void CMpegVideoScanner::PairFields(ByteSpan codingExtension)
{
    FieldReader fields(codingExtension);
    fields.Skip(4 + 16 + 2); // identifier, f_codes, intra_dc_precision
    const std::uint32_t structure = fields.Bits(2);
    // The waiting field is cleared in every case, so a frame picture between two fields keeps them
    // from pairing.
    const std::optional<std::uint32_t> firstField = std::exchange(m_unpairedField, std::nullopt);
    if (structure == kFramePicture)
        return;
    // Structure 1 is a top field and 2 a bottom field. A 1 followed by a 2 raises the count twice
    // and lowers it once, leaving one frame. Two fields of the same parity stay two frames, and
    // the later one waits for a partner.
    if (firstField && firstField != structure)
        --m_frames;
    else
        m_unpairedField = structure;
}

} // namespace vorn
