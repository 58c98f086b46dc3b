/*
 * Splits buffers into NAL units and writes units back in either framing. The split functions
 * return views into the caller's bytes, which must outlive them; CopyUnitsOfType makes copies that
 * stand alone.
 */
#include "dicomwriter/streams/parsers/video/nal_units.h"

#include "dicomwriter/streams/parsers/video/start_codes.h"

#include <limits>

namespace vorn {

bool BeginsAsAnnexB(ByteSpan bytes)
{
    return BeginsWithStartCode(bytes) || WordAt(bytes, 0) == 1;
}

std::vector<ByteSpan> SplitAnnexB(ByteSpan bytes)
{
    std::vector<ByteSpan> units;
    for (ByteSpan rest = FromStartCode(bytes); !rest.empty();) {
        const ByteSpan next = NextUnit(rest);
        // In 00 00 01 67 42 00 00 00 01 68, the next unit starts at offset 6, which leaves 67 42
        // 00 here and 67 42 after trimming. A NAL unit cannot end in a zero byte, so none of its
        // data is lost.
        ByteSpan unit = rest.first(rest.size() - next.size()).subspan(kStartCodeSize);
        while (!unit.empty() && unit.back() == 0) // a longer start code, or stuffing
            unit = unit.first(unit.size() - 1);
        if (!unit.empty())
            units.push_back(unit);
        rest = next;
    }
    return units;
}

std::vector<ByteSpan> SplitLengthPrefixed(ByteSpan bytes)
{
    std::vector<ByteSpan> units;
    for (FieldReader fields(bytes);;) {
        const ByteSpan unit = fields.Bytes(fields.Bits(16));
        if (unit.empty() || fields.Overran())
            return units;
        units.push_back(unit);
    }
}

ParamSetArray CopyUnitsOfType(const std::vector<ByteSpan>& units, h264::NaluType type)
{
    ParamSetArray copies;
    for (const ByteSpan unit : units) {
        // Reading the first byte relies on no unit being empty, as both split functions ensure.
        if (NalType(unit[0]) == type)
            copies.emplace_back(unit.begin(), unit.end());
    }
    return copies;
}

void FreeParamSetArray(ParamSetArray& sets)
{
    // Assigning a new array gives up the storage, which clear() would keep.
    sets = ParamSetArray();
}

void WriteAnnexBUnit(std::vector<std::uint8_t>& out, ByteSpan unit)
{
    // The unit must not lie inside `out`, whose storage can move as it grows.
    AppendBigEndian(out, 1, 4);
    out.insert(out.end(), unit.begin(), unit.end());
}

bool WriteLengthPrefixedUnit(std::vector<std::uint8_t>& out, ByteSpan unit)
{
    if (unit.size() > std::numeric_limits<std::uint16_t>::max())
        return false;
    AppendBigEndian(out, unit.size(), 2);
    out.insert(out.end(), unit.begin(), unit.end());
    return true;
}

} // namespace vorn
