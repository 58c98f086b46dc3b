/*
 * Converts H.264 parameter sets between start codes, length prefixes and the avcC record.
 * ParseAvcCRecord fills the fields and appends the sets to the caller's buffer; BuildAvcCRecord
 * goes the other way and starts from either of the other two framings. The record holds the
 * sequence sets before the picture sets, and both directions keep that order.
 */
#include "dicomwriter/streams/parsers/video/avc_record.h"

namespace vorn {
namespace {

constexpr std::uint32_t kAvcC = BoxType("avcC");
constexpr std::size_t kWordSize = 4;
constexpr std::size_t kBoxHeaderSize = 2 * kWordSize;
constexpr std::size_t kMostSequenceSets = 31;
constexpr std::size_t kMostPictureSets = 255;

// The header byte, then the profile, the constraint flags and the level, which the record repeats.
constexpr std::size_t kProfileBytesEnd = 4;

ParamSetArray ReadSets(FieldReader& fields, std::uint32_t count)
{
    ParamSetArray sets;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Running past the end is not noticed here; the caller asks Overran once, after both kinds
        // of set.
        const ByteSpan set = fields.Bytes(fields.Bits(16));
        sets.emplace_back(set.begin(), set.end());
    }
    return sets;
}

template <class Units>
int WriteAnnexB(std::vector<std::uint8_t>& out, const Units& units)
{
    const std::size_t before = out.size();
    for (const auto& unit : units)
        WriteAnnexBUnit(out, unit);
    return int(out.size() - before);
}

bool WriteLengthPrefixed(std::vector<std::uint8_t>& out, const ParamSetArray& sets)
{
    return std::ranges::all_of(sets, [&](ByteSpan set) { return WriteLengthPrefixedUnit(out, set); });
}

} // namespace

int AvcDecoderConfig::ParseAvcCBox(ByteSpan bytes, std::vector<std::uint8_t>& out)
{
    // The search starts four bytes in, so that a size word lies in front of any type found. A type
    // at offset 20 makes the box begin at 16.
    const std::uint8_t* const type = FindFourCC(Tail(bytes, kWordSize), kAvcC);
    if (!type)
        return 0;
    const ByteSpan box = bytes.subspan(type - kWordSize - bytes.data());
    const std::size_t size = WordAt(box, 0);
    return size > box.size() ? 0 : ParseAvcCRecord(Tail(box.first(size), kBoxHeaderSize), out);
}

int AvcDecoderConfig::ParseAvcCRecord(ByteSpan body, std::vector<std::uint8_t>& out)
{
    FieldReader fields(body);
    configurationVersion = fields.Bits(8);
    profileIndication = fields.Bits(8);
    profileCompatibility = fields.Bits(8);
    levelIndication = fields.Bits(8);
    fields.Skip(6);
    // The record stores one less than the size: 3 stands for four-byte lengths.
    nalLengthSize = fields.Bits(2) + 1;
    fields.Skip(3);
    sequenceSets = ReadSets(fields, fields.Bits(5));
    pictureSets = ReadSets(fields, fields.Bits(8));
    if (fields.Overran()) {
        FreeAvcDecoderConfig();
        return kDamaged;
    }
    // Two statements, as the operands of one sum could be evaluated in either order and put the
    // picture sets first.
    const int written = WriteAnnexB(out, sequenceSets);
    return written + WriteAnnexB(out, pictureSets);
}

int AvcDecoderConfig::LengthPrefixedToAnnexB(ByteSpan bytes, std::vector<std::uint8_t>& out)
{
    nalLengthSize = 4;
    return WriteAnnexB(out, SplitLengthPrefixed(bytes));
}

void AvcDecoderConfig::FreeAvcDecoderConfig()
{
    FreeParamSetArray(sequenceSets);
    FreeParamSetArray(pictureSets);
}

SequenceHeaderKind DetectSequenceHeaderKind(ByteSpan bytes)
{
    // Looked for first and anywhere, so a buffer that holds the code counts as a record whatever
    // it begins with.
    if (FindFourCC(bytes, kAvcC))
        return kAvcCHeader;
    if (BeginsAsAnnexB(bytes))
        return kStartCodeHeader;
    return SplitLengthPrefixed(bytes).size() >= 2 ? kLengthPrefixedHeader : kUnknownHeader;
}

const std::uint8_t* FindFourCC(ByteSpan bytes, std::uint32_t code)
{
    // Adding on the left keeps spans of fewer than four bytes right, where size() - 4 would wrap
    // around.
    for (std::size_t at = 0; at + kWordSize <= bytes.size(); ++at) {
        if (WordAt(bytes, at) == code)
            return &bytes[at];
    }
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> BuildAvcCRecord(ByteSpan header)
{
    const std::vector<ByteSpan> units = BeginsAsAnnexB(header) ? SplitAnnexB(header) : SplitLengthPrefixed(header);
    const ParamSetArray sequenceSets = CopyUnitsOfType(units, h264::NALU_TYPE_SPS);
    const ParamSetArray pictureSets = CopyUnitsOfType(units, h264::NALU_TYPE_PPS);
    // The record counts sequence sets in five bits and picture sets in eight, hence 31 and 255.
    // The first set needs four bytes because first[1] to first[3] are copied below.
    if (sequenceSets.empty() || sequenceSets.size() > kMostSequenceSets || sequenceSets[0].size() < kProfileBytesEnd ||
        pictureSets.empty() || pictureSets.size() > kMostPictureSets)
        return std::nullopt;

    constexpr std::uint8_t kVersion = 1;
    constexpr std::uint8_t kFourByteLengths = 0xFF;
    const std::vector<std::uint8_t>& first = sequenceSets[0];
    // The count fills the low five bits under three set ones: a single set gives 0xE1.
    const auto sequenceSetCount = std::uint8_t(0xE0 | sequenceSets.size());
    std::vector<std::uint8_t> body = {kVersion, first[1], first[2], first[3], kFourByteLengths, sequenceSetCount};
    if (!WriteLengthPrefixed(body, sequenceSets))
        return std::nullopt;
    body.push_back(std::uint8_t(pictureSets.size()));
    if (!WriteLengthPrefixed(body, pictureSets))
        return std::nullopt;

    std::vector<std::uint8_t> box;
    // The size counts its own eight header bytes: a body of 25 bytes makes 33.
    AppendBigEndian(box, kBoxHeaderSize + body.size(), kWordSize);
    AppendBigEndian(box, kAvcC, kWordSize);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

} // namespace vorn
