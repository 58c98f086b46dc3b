/*
 * Turns the payload of one marker segment into parameter values in the store. A segment is offered
 * to the objects of one header in turn; the kind of an object picks its reader, and the first
 * object whose reader accepts the segment is marked as filled, so a later segment passes it by. A
 * reader answers false both for a segment meant for another object and for a malformed one, and
 * the search then goes on. Component indexes are as wide as Csiz at the cluster's root demands, so
 * Csiz must be stored before any segment that names a component is offered.
 */
#include "codecs/jpeg2000/reader/marker_reader.h"

#include "codecs/jpeg2000/base/byte_source.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/params/finalize.h"
#include "codecs/jpeg2000/transform/kernel.h"

#include <utility>

namespace vorn::j2k {
namespace {

// Block exponents are coded less 2, so this bounds the coded value, not the real exponent.
constexpr int kLargestBlockExponent = 8; // 2^(8 + 2) = 1024 samples on a side
constexpr int kLargestBlockArea = 12;    // 4096 samples
constexpr int kDefinedStyleBits = kStylePrecincts | kStyleSop | kStyleEph;
constexpr int kBlockStyleBits = 63;
// Registration offsets are 16-bit fractions of the sample separation: 0x8000 is half of it.
constexpr float kRegistrationUnit = 65536;

int ComponentCount(const J2KParams& object)
{
    // Zero stands for a count that has not been stored yet.
    return J2KParams_GetInt(object.cluster->Root(), attr::Csiz).value_or(0);
}

int IndexSize(const J2KParams& object)
{
    return ComponentIndexSize(ComponentCount(object));
}

// Whether the payload was read to its end, and no further.
bool ReadWhole(const J2KByteSource& payload)
{
    return !payload.overrun && J2KByteSource_IsExhausted(payload);
}

// The component index that a segment for one component begins with.
bool TakeComponent(J2KByteSource& payload, const J2KParams& object)
{
    // The overrun is tested after the read, so that an index cut short cannot pass for a match.
    return static_cast<int>(J2KUtil_ReadBigEndian(payload, IndexSize(object))) == object.component && !payload.overrun;
}

// The part that COD and COC share: levels, block size, block style, wavelet, then the precinct
// sizes if the style byte announced them. It must be the last thing read, since it also demands
// that the payload ends here.
bool ReadBlockAndTransform(J2KParams& cod, J2KByteSource& payload, bool precincts)
{
    const int levels = J2KByteSource_GetByte(payload);
    const int widthExponent = J2KByteSource_GetByte(payload);
    const int heightExponent = J2KByteSource_GetByte(payload);
    const int styles = J2KByteSource_GetByte(payload);
    const int transformation = J2KByteSource_GetByte(payload);
    // Both exponents are coded less 2, so their sum is held against the area limit less 4. Coded 4
    // and 4 give 64 by 64, which is 4096 samples and just allowed; 5 and 4 are refused although
    // each is in range alone.
    if (payload.overrun || levels > kMaxLevels || widthExponent > kLargestBlockExponent ||
        heightExponent > kLargestBlockExponent || widthExponent + heightExponent > kLargestBlockArea - 4 ||
        (styles & ~kBlockStyleBits) != 0 || transformation > 2)
        return false;
    J2KParams_SetInt(cod, attr::SPcod_DecompLevels, levels);
    // Pairs in the store are vertical first, while the segment gives the width first.
    J2KParams_SetPair(cod, attr::SPcod_XYBlock, {Coord{1} << (heightExponent + 2), Coord{1} << (widthExponent + 2)});
    J2KParams_SetInt(cod, attr::SPcod_ACModes, styles);
    // 2 is this encoder's own mark for an irreversible 5/3 transform.
    J2KParams_SetBool(cod, attr::Srev, transformation == kWavelet53);
    // The mark 2 is thus stored as kWavelet53 with Srev false, which keeps it apart from the
    // reversible 5/3.
    J2KParams_SetInt(cod, attr::SPcod_Wavelet, transformation == kWavelet97 ? kWavelet97 : kWavelet53);
    J2KParams_SetBool(cod, attr::Scod_Precincts, precincts);
    for (int resolution = 0; precincts && resolution <= levels; ++resolution) {
        const int exponents = J2KByteSource_GetByte(payload);
        // One byte for each resolution, lowest first, with the height exponent in the high four
        // bits. The store counts from the highest resolution instead: with 5 levels, the first
        // byte goes to index 5 and the last to index 0. A byte of 0x78 means 128 high and 256
        // wide.
        J2KParams_SetPair(cod, attr::SPcod_Precincts, {Coord{1} << (exponents >> 4), Coord{1} << (exponents & 15)},
                          levels - resolution);
    }
    // Missing precinct bytes are noticed only here, through the overrun that the loop left behind.
    return ReadWhole(payload);
}

} // namespace

bool J2KSizParams_Read(J2KParams& siz, int code, ByteSpan bytes, int tilePart)
{
    if (code != kSIZ || tilePart != 0)
        return false;
    J2KByteSource payload{bytes};
    constexpr int kHighestProfile = 3;
    if (J2KByteSource_GetU16(payload) > kHighestProfile)
        return false;
    // The profile is checked but not kept: the store holds kUnrestricted whichever one the stream
    // declared.
    J2KParams_SetInt(siz, attr::Rsiz, kUnrestricted);
    // The four pairs must stay in this order, which is that of the segment.
    for (const J2KAttributeSpec* name : {&attr::XYsiz, &attr::XYOsiz, &attr::XYTsiz, &attr::XYTOsiz}) {
        const Coord x = J2KUtil_ReadBigEndian(payload, 4);
        const Coord y = J2KUtil_ReadBigEndian(payload, 4);
        // The fields are unsigned 32-bit numbers; those above 2^31 - 1 are refused, as they would
        // not fit an int.
        if (payload.overrun || !std::in_range<int>(x) || !std::in_range<int>(y))
            return false;
        J2KParams_SetPair(siz, *name, {y, x});
    }
    const int components = J2KByteSource_GetU16(payload);
    if (payload.overrun || components < 1 || components > kMaxComponents)
        return false;
    J2KParams_SetInt(siz, attr::Csiz, components);
    for (int c = 0; c < components; ++c) {
        const int depth = J2KByteSource_GetByte(payload);
        const int x = J2KByteSource_GetByte(payload);
        const int y = J2KByteSource_GetByte(payload);
        if (payload.overrun)
            return false;
        J2KParams_SetBool(siz, attr::Ssiz_signe, (depth & 0x80) != 0, c);
        // The low seven bits hold the depth less one and the top bit the sign: 0x87 is signed with
        // 8 bits, 0x07 unsigned with 8.
        J2KParams_SetInt(siz, attr::Ssiz_value, (depth & 0x7F) + 1, c);
        J2KParams_SetPair(siz, attr::XYRsiz, {y, x}, c);
    }
    return ReadWhole(payload);
}

bool J2KCodParams_Read(J2KParams& cod, int code, ByteSpan bytes, int tilePart)
{
    if (tilePart != 0)
        return false;
    J2KByteSource payload{bytes};
    // An object for every component takes COD; one bound to a single component takes COC.
    if (cod.component == kEveryComponent) {
        // One byte of style, four of order, layers and colour transform, and five of block and
        // transform values.
        constexpr std::size_t kLeastPayload = 10;
        if (code != kCOD || bytes.size() < kLeastPayload)
            return false;
        const int style = J2KByteSource_GetByte(payload);
        if ((style & ~kDefinedStyleBits) != 0)
            return false;
        J2KParams_SetBool(cod, attr::Scod_SOP, (style & kStyleSop) != 0);
        J2KParams_SetBool(cod, attr::Scod_EPH, (style & kStyleEph) != 0);
        for (const int field : {0, 1})
            J2KParams_SetInt(cod, attr::Scod_ALB, 0, 0, field);
        const int order = J2KByteSource_GetByte(payload);
        const int layers = J2KByteSource_GetU16(payload);
        const int transform = J2KByteSource_GetByte(payload);
        if (order > kCPRL || layers < 1 || transform > 1)
            return false;
        J2KParams_SetInt(cod, attr::SGcod_Porder, order);
        J2KParams_SetInt(cod, attr::SGcod_Layers, layers);
        J2KParams_SetBool(cod, attr::SGcod_ColorTrans, transform != 0);
        return ReadBlockAndTransform(cod, payload, (style & kStylePrecincts) != 0);
    }
    if (code != kCOC || !TakeComponent(payload, cod))
        return false;
    // COC can only say whether precinct sizes follow; SOP, EPH, order and layers come from COD
    // alone.
    const int style = J2KByteSource_GetByte(payload);
    return style <= kStylePrecincts && ReadBlockAndTransform(cod, payload, style == kStylePrecincts);
}

bool J2KQcdParams_Read(J2KParams& qcd, int code, ByteSpan bytes, int tilePart)
{
    const bool forComponent = qcd.component != kEveryComponent;
    if (tilePart != 0 || code != (forComponent ? kQCC : kQCD))
        return false;
    J2KByteSource payload{bytes};
    if (forComponent && !TakeComponent(payload, qcd))
        return false;
    const int style = J2KByteSource_GetByte(payload);
    // The low five bits are the quantisation style and the top three the guard bits: 0x42 is style
    // 2 with 2 guard bits.
    const int quantisation = style & 0x1F;
    // A segment with no step after the style byte is refused as well.
    if (payload.overrun || quantisation > kExpoundedSteps || J2KByteSource_IsExhausted(payload))
        return false;
    J2KParams_SetInt(qcd, attr::Sqcd_G, style >> 5);
    if (quantisation == kNoQuantisation) {
        // One byte for each band, with the exponent in its top five bits: 0x48 gives 9. The loop
        // runs to the end of the payload, so nothing can be left over.
        for (int band = 0; !J2KByteSource_IsExhausted(payload); ++band)
            J2KParams_SetInt(qcd, attr::Sqcd_R, J2KByteSource_GetByte(payload) >> 3, band);
        return true;
    }
    J2KParams_SetBool(qcd, attr::Sqcd_D, quantisation == kDerivedSteps);
    // Each step is a 16-bit code, exponent above mantissa. An odd last byte stays unread, and
    // ReadWhole then refuses the segment.
    for (int band = 0; payload.Left() >= 2; ++band) {
        const int value = J2KByteSource_GetU16(payload);
        const J2KStepCode step{value >> J2KStepCode::kMantissaBits, value & ((1 << J2KStepCode::kMantissaBits) - 1)};
        J2KParams_SetFloat(qcd, attr::Sqcd_S, J2KQuant_StepFromExpMant(step), band);
    }
    return ReadWhole(payload);
}

bool J2KRgnParams_Read(J2KParams& rgn, int code, ByteSpan bytes, int tilePart)
{
    if (tilePart != 0 || code != kRGN || rgn.component == kEveryComponent)
        return false;
    J2KByteSource payload{bytes};
    // Style 0, the implicit region of interest, is the only one accepted.
    if (!TakeComponent(payload, rgn) || J2KByteSource_GetByte(payload) != 0)
        return false;
    const int shift = J2KByteSource_GetByte(payload);
    if (!ReadWhole(payload))
        return false;
    J2KParams_SetInt(rgn, attr::Srgn_Shift, shift);
    return true;
}

bool J2KPocParams_Read(J2KParams& poc, int code, ByteSpan bytes)
{
    const int indexSize = IndexSize(poc);
    // A record is 7 bytes with one-byte component indexes and 9 with two-byte ones.
    const std::size_t recordSize = 5 + 2 * indexSize;
    if (code != kPOC || bytes.empty() || bytes.size() % recordSize != 0)
        return false;
    J2KByteSource payload{bytes};
    for (int record = 0; !J2KByteSource_IsExhausted(payload); ++record) {
        const int sizes[kProgressionFields] = {1, indexSize, 2, 1, indexSize, 1};
        for (int field = 0; field < kProgressionFields; ++field) {
            int value = static_cast<int>(J2KUtil_ReadBigEndian(payload, sizes[field]));
            // The end component is exclusive, and 256 does not fit in one byte, so it is coded as
            // 0.
            if (field == kCEpoc && value == 0 && indexSize == 1)
                value = 256;
            J2KParams_SetInt(poc, attr::LPOC_O, value, record, field);
        }
    }
    return ReadWhole(payload);
}

bool J2KCrgParams_Read(J2KParams& crg, int code, ByteSpan bytes, int tilePart)
{
    const int components = ComponentCount(crg);
    if (tilePart != 0 || code != kCRG || bytes.size() != 4 * std::size_t(components))
        return false;
    J2KByteSource payload{bytes};
    for (int c = 0; c < components; ++c) {
        // The horizontal offset comes first in the segment but is field 1 in the store.
        J2KParams_SetFloat(crg, attr::SRG_O, float(J2KByteSource_GetU16(payload)) / kRegistrationUnit, c, 1);
        J2KParams_SetFloat(crg, attr::SRG_O, float(J2KByteSource_GetU16(payload)) / kRegistrationUnit, c, 0);
    }
    return ReadWhole(payload);
}

bool J2KParams_ReadMarkerByKind(J2KParams& object, int code, ByteSpan payload, int tilePart)
{
    switch (object.kind) {
    case J2KKind::SIZ:
        return J2KSizParams_Read(object, code, payload, tilePart);
    case J2KKind::COD:
        return J2KCodParams_Read(object, code, payload, tilePart);
    case J2KKind::QCD:
        return J2KQcdParams_Read(object, code, payload, tilePart);
    case J2KKind::RGN:
        return J2KRgnParams_Read(object, code, payload, tilePart);
    case J2KKind::POC:
        // POC takes no tile-part number, as it may stand in any tile-part's header; the other
        // readers accept only tile-part 0.
        return J2KPocParams_Read(object, code, payload);
    case J2KKind::CRG:
        return J2KCrgParams_Read(object, code, payload, tilePart);
    case J2KKind::ORG:
    case J2KKind::TLM:
        return false;
    }
    return false;
}

bool J2KParams_ReadMarker(J2KParamCluster& cluster, int code, ByteSpan payload, int tile, int tilePart)
{
    // Relies on TLM being the last kind: one numbered after it would never be offered a segment.
    for (int number = 0; number <= static_cast<int>(J2KKind::TLM); ++number) {
        const auto header = cluster.headers.find({static_cast<J2KKind>(number), tile});
        if (header == cluster.headers.end())
            continue;
        for (auto& [component, instances] : header->second) {
            // Here `emitted` means that the instance has taken a segment. A repeated segment finds
            // no fresh instance in the object that took the first, so it is refused unless another
            // object accepts it.
            const auto fresh = std::ranges::find(instances, false, &J2KParams::emitted);
            if (fresh == instances.end() || !J2KParams_ReadMarkerByKind(*fresh, code, payload, tilePart))
                continue;
            fresh->emitted = true;
            fresh->pristine = false;
            // A tile may change its progression again in a later tile-part.
            if (fresh->kind == J2KKind::POC)
                J2KParams_BindRelation(cluster, J2KKind::POC, tile, component);
            return true;
        }
    }
    return false;
}

} // namespace vorn::j2k
