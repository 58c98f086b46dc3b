/*
 * Turns finalised parameter objects into marker segments and leaves out those that would tell a
 * reader nothing new. J2KParams_WriteMarkers walks the objects of one header, and KnownToReader
 * finds the object a reader would fall back on. The writers build lists of fields for both and
 * emit a segment only when they differ. The `emitted` flag links these steps across calls, so the
 * main header has to be written before the tile headers. TLM is the exception: its segment is
 * written with placeholder entries.
 */
#include "codecs/jpeg2000/params/marker_writer.h"

#include "codecs/jpeg2000/params/finalize.h"
#include "codecs/jpeg2000/transform/kernel.h"

#include <cmath>
#include <numeric>

namespace vorn::j2k {
namespace {

int Int(const J2KParams& object, const J2KAttributeSpec& name, int record = 0, int field = 0)
{
    // A missing value is written as 0, so the objects should be finalised before they get here.
    return J2KParams_GetInt(object, name, record, field).value_or(0);
}

J2KPoint Pair(const J2KParams& object, const J2KAttributeSpec& name, int record = 0)
{
    return J2KParams_GetPair(object, name, record).value_or(J2KPoint{});
}

int ComponentCount(const J2KParams& object)
{
    return Int(object.cluster->Root(), attr::Csiz);
}

// The fields of a segment that one object gives. Comparing them shows whether the segment would be a repeat.
struct Field {
    Coord value;
    // The width in bytes. It takes part in the comparison along with the value.
    int size = 1;

    bool operator==(const Field&) const = default;
};
using Fields = std::vector<Field>;

void Append(Fields& fields, const Fields& more)
{
    fields.insert(fields.end(), more.begin(), more.end());
}

Fields SizFields(const J2KParams& siz)
{
    const int profile = Int(siz, attr::Rsiz);
    // Profiles are written one higher than they are stored, which leaves 0 for the unrestricted
    // case.
    Fields fields{{profile < kUnrestricted ? profile + 1 : 0, 2}};
    // The shift moves the canvas and the tile origin together, while the tile size stays as it is.
    const J2KPoint shift = J2KSizParams_OriginShift(siz);
    for (const J2KPoint pair : {Pair(siz, attr::XYsiz) + shift, Pair(siz, attr::XYOsiz) + shift,
                                Pair(siz, attr::XYTsiz), Pair(siz, attr::XYTOsiz) + shift})
        Append(fields, {{pair.x, 4}, {pair.y, 4}});
    fields.push_back({ComponentCount(siz), 2});
    for (int c = 0; c < ComponentCount(siz); ++c) {
        const J2KPoint factors = Pair(siz, attr::XYRsiz, c);
        // Bit 7 holds the sign and the rest the precision less one: 8 bits unsigned give 7, and 12
        // bits signed give 128 + 11 = 139.
        const int depth = Int(siz, attr::Ssiz_signe, c) << 7 | (Int(siz, attr::Ssiz_value, c) - 1);
        Append(fields, {{depth}, {factors.x}, {factors.y}});
    }
    return fields;
}

// The reversible and the irreversible use of the 5/3 kernel need different codes, so the kernel
// alone does not settle the value.
int TransformationCode(const J2KParams& cod)
{
    constexpr int kIrreversible53 = 2;
    if (Int(cod, attr::SPcod_Wavelet) != kWavelet53)
        return kWavelet97;
    return Int(cod, attr::Srev) ? int{kWavelet53} : kIrreversible53;
}

// `forComponent` selects the shorter form without order, layers and colour transform.
// J2KCodParams_Write also uses it on the known object, so that an object for one component can be
// compared with one for every component.
Fields CodFields(const J2KParams& cod, bool forComponent)
{
    const auto flag = [&](const J2KAttributeSpec& name, int bit, int field = 0) {
        return Int(cod, name, 0, field) ? bit : 0;
    };
    Fields fields{{flag(attr::Scod_Precincts, kStylePrecincts)}};
    if (!forComponent) {
        fields[0].value |= flag(attr::Scod_SOP, kStyleSop) | flag(attr::Scod_EPH, kStyleEph) |
                           flag(attr::Scod_ALB, kStyleAnchorY, 0) | flag(attr::Scod_ALB, kStyleAnchorX, 1);
        Append(fields,
               {{Int(cod, attr::SGcod_Porder)}, {Int(cod, attr::SGcod_Layers), 2}, {flag(attr::SGcod_ColorTrans, 1)}});
    }

    const int levels = Int(cod, attr::SPcod_DecompLevels);
    const J2KPoint block = Pair(cod, attr::SPcod_XYBlock);
    // Block sides are written as the exponent less 2, so 64 becomes 4.
    Append(fields, {{levels}, {J2KUtil_ExactLog2(block.x) - 2}, {J2KUtil_ExactLog2(block.y) - 2}});
    Append(fields, {{Int(cod, attr::SPcod_ACModes)}, {TransformationCode(cod)}});
    // The stream wants the lowest resolution first, while record 0 is the full one, hence the walk
    // downwards. A precinct 256 wide and 128 high is written as 7 << 4 | 8 = 120.
    for (int record = levels; record >= 0 && Int(cod, attr::Scod_Precincts); --record) {
        const J2KPoint precinct = Pair(cod, attr::SPcod_Precincts, record);
        fields.push_back({J2KUtil_ExactLog2(precinct.y) << 4 | J2KUtil_ExactLog2(precinct.x)});
    }
    return fields;
}

Fields QcdFields(const J2KParams& qcd)
{
    // The known object is resolved against the COD of its own tile and component. A component with
    // another number of levels therefore yields a list of another length and gets its own segment.
    const J2KParams* cod = J2KParams_Find(*qcd.cluster, J2KKind::COD, qcd.tile, qcd.component);
    const bool reversible = cod && Int(*cod, attr::Srev);
    const int style = reversible ? kNoQuantisation : Int(qcd, attr::Sqcd_D) ? kDerivedSteps : kExpoundedSteps;
    const int bands = cod && style != kDerivedSteps ? BandCount(Int(*cod, attr::SPcod_DecompLevels)) : 1;

    Fields fields{{Int(qcd, attr::Sqcd_G) << 5 | style}};
    for (int band = 0; band < bands; ++band) {
        if (reversible) {
            fields.push_back({Int(qcd, attr::Sqcd_R, band) << 3});
        } else {
            const J2KStepCode step = J2KQuant_StepToExpMant(J2KParams_GetFloat(qcd, attr::Sqcd_S, band).value_or(0));
            // {2, 410} becomes 2 * 2048 + 410 = 4506. RoundSteps has already replaced the steps by
            // ones that can be held, so this conversion loses nothing for a finalised object.
            fields.push_back({step.exponent << J2KStepCode::kMantissaBits | step.mantissa, 2});
        }
    }
    return fields;
}

Fields RgnFields(const J2KParams* rgn)
{
    constexpr int kMaxShiftMethod = 0;
    // No object counts as a shift of 0, so a shift of 0 is not written where the reader knows of
    // no other.
    return {{kMaxShiftMethod}, {rgn ? Int(*rgn, attr::Srgn_Shift) : 0}};
}

Fields PocFields(const J2KParams& poc)
{
    const int indexSize = ComponentIndexSize(ComponentCount(poc));
    const int records = J2KParams_CountRecords(poc, attr::LPOC_O, kOwnValues);
    Fields fields;
    for (int record = 0; record < records; ++record) {
        const auto get = [&](int field) { return Int(poc, attr::LPOC_O, record, field); };
        // An end of 256 does not fit into a one-byte index and is written as 0.
        const int componentEnd = indexSize == 1 && get(kCEpoc) > UINT8_MAX ? 0 : get(kCEpoc);
        Append(fields, {{get(kRSpoc)}, {get(kCSpoc), indexSize}, {get(kLYEpoc), 2}});
        Append(fields, {{get(kREpoc)}, {componentEnd, indexSize}, {get(kPpoc)}});
    }
    return fields;
}

Fields CrgFields(const J2KParams& crg)
{
    Fields fields;
    for (int c = 0; c < ComponentCount(crg) && J2KParams_GetFloat(crg, attr::SRG_O); ++c) {
        // Horizontal comes before vertical.
        for (const int field : {1, 0}) {
            const double offset = J2KParams_GetFloat(crg, attr::SRG_O, c, field).value_or(0);
            // Offsets are written in units of 1/65536: 0.5 becomes 32768. Negative offsets are
            // held at 0, and 1.0 at 65535.
            fields.push_back({static_cast<Coord>(std::clamp(offset * 65536 + 0.5, 0.0, 65535.0)), 2});
        }
    }
    return fields;
}

// Writes nothing for no fields. The segment of a single component begins with its index.
void PutSegment(J2KByteSink& sink, J2KMarker marker, const J2KParams& object, const Fields& fields)
{
    if (fields.empty())
        return;
    J2KByteSink_PutSegment(sink, marker, [&] {
        if (object.component != kEveryComponent)
            J2KByteSink_PutField(sink, object.component, ComponentIndexSize(ComponentCount(object)));
        for (const Field& field : fields)
            J2KByteSink_PutField(sink, field.value, field.size);
    });
}

// In the writers, `known` is the object whose values a reader would apply without this segment.

void J2KSizParams_Write(const J2KParams& siz, J2KByteSink& sink)
{
    PutSegment(sink, kSIZ, siz, SizFields(siz));
}

void J2KCrgParams_Write(const J2KParams& crg, J2KByteSink& sink)
{
    PutSegment(sink, kCRG, crg, CrgFields(crg));
}

void J2KCodParams_Write(const J2KParams& cod, J2KByteSink& sink, const J2KParams* known)
{
    const bool forComponent = cod.component != kEveryComponent;
    const Fields fields = CodFields(cod, forComponent);
    // With no known object the segment is written whatever it holds.
    if (!known || fields != CodFields(*known, forComponent))
        PutSegment(sink, forComponent ? kCOC : kCOD, cod, fields);
}

void J2KQcdParams_Write(const J2KParams& qcd, J2KByteSink& sink, const J2KParams* known)
{
    const Fields fields = QcdFields(qcd);
    if (!known || fields != QcdFields(*known))
        PutSegment(sink, qcd.component != kEveryComponent ? kQCC : kQCD, qcd, fields);
}

void J2KRgnParams_Write(const J2KParams& rgn, J2KByteSink& sink, const J2KParams* known)
{
    // An object for every component is never written, as this segment has to name a component.
    if (rgn.component != kEveryComponent && RgnFields(&rgn) != RgnFields(known))
        PutSegment(sink, kRGN, rgn, RgnFields(&rgn));
}

void J2KPocParams_Write(const J2KParams& poc, J2KByteSink& sink, const J2KParams* known)
{
    // A tile's segments replace the main header's together, so the first one is needed when another follows.
    const J2KParams* second = J2KParams_AccessRelation(poc, poc.tile, poc.component, 1);
    const bool continued = second && J2KParams_GetInt(*second, attr::LPOC_O);
    const Fields fields = PocFields(poc);
    if (!known || continued || fields != PocFields(*known))
        PutSegment(sink, kPOC, poc, fields);
}

void J2KTlmParams_Write(J2KParams& tlm, J2KByteSink& sink)
{
    const std::optional<J2KTlmLayout> layout = J2KTlmParams_GetLayout(tlm);
    if (!layout)
        return;
    J2KByteSink_PutSegment(sink, kTLM, [&] {
        J2KByteSink_PutByte(sink, Int(tlm, attr::TLM_Index));
        // Long lengths and a two-byte tile index give 1 << 6 | 2 << 4 = 96.
        J2KByteSink_PutByte(sink, Int(tlm, attr::TLM_SP_Size) << 6 | layout->indexSize << 4);
        // The position is taken after the two leading bytes, so it points at the first entry. The
        // entries only reserve their space with -1.
        J2KParams_SetInt(tlm, attr::TLM_FilePosition, static_cast<int>(sink.count));
        for (int entry = 0; entry < layout->entries; ++entry)
            J2KByteSink_PutField(sink, -1, layout->indexSize + layout->lengthSize);
    });
}

void J2KParams_WriteMarker(J2KParams& object, J2KByteSink& sink, const J2KParams* known)
{
    switch (object.kind) {
    case J2KKind::SIZ:
        return J2KSizParams_Write(object, sink);
    case J2KKind::COD:
        return J2KCodParams_Write(object, sink, known);
    case J2KKind::QCD:
        return J2KQcdParams_Write(object, sink, known);
    case J2KKind::RGN:
        return J2KRgnParams_Write(object, sink, known);
    case J2KKind::POC:
        return J2KPocParams_Write(object, sink, known);
    case J2KKind::CRG:
        return J2KCrgParams_Write(object, sink);
    case J2KKind::TLM:
        return J2KTlmParams_Write(object, sink);
    case J2KKind::ORG:
        return;
    }
}

// The nearest object, in the order of inheritance, that has a segment in the stream.
const J2KParams* KnownToReader(const J2KParams& object)
{
    for (const J2KParams* other : {J2KParams_AccessRelation(object, object.tile, kEveryComponent),
                                   J2KParams_AccessRelation(object, kMainHeader, object.component),
                                   J2KParams_AccessRelation(object, kMainHeader, kEveryComponent)}) {
        if (other && other != &object && other->emitted)
            return other;
    }
    return nullptr;
}

J2KPoint J2KUtil_LeastCommonMultiple(J2KPoint a, J2KPoint b)
{
    // With both inputs within 31 bits the multiple stays below 2^62, so std::lcm cannot overflow.
    // The second check keeps the result fit for the next round.
    Require(std::max(b.y, b.x) <= INT32_MAX, kBadStructure);
    const J2KPoint multiple{std::lcm(a.y, b.y), std::lcm(a.x, b.x)};
    Require(std::max(multiple.y, multiple.x) <= INT32_MAX, kBadStructure);
    return multiple;
}

// The distance on the canvas after which the precincts of a tile-component repeat at every resolution.
J2KPoint PrecinctPeriod(const J2KParams& cod)
{
    J2KPoint period = kUnit;
    for (int reduction = 0; reduction <= Int(cod, attr::SPcod_DecompLevels); ++reduction) {
        const J2KPoint precinct = Int(cod, attr::Scod_Precincts) ? Pair(cod, attr::SPcod_Precincts, reduction)
                                                                 : J2KPoint{kMaxPrecinctSide, kMaxPrecinctSide};
        period = Max(period, precinct << reduction);
    }
    return period * Pair(cod.cluster->Root(), attr::XYRsiz, cod.component);
}

} // namespace

std::int64_t J2KParams_WriteMarkers(J2KParamCluster& cluster, J2KByteSink& sink, int tile, int tilePart)
{
    const std::int64_t start = sink.count;
    for (J2KParams* object : J2KParams_List(cluster, tile)) {
        // Tile-parts after the first may carry only progression changes, and an object's instance
        // is the tile-part it goes into.
        if (object->instance != tilePart || (tilePart > 0 && object->kind != J2KKind::POC))
            continue;
        const std::int64_t before = sink.count;
        J2KParams_WriteMarker(*object, sink, KnownToReader(*object));
        // The flag follows from the bytes written, so an object skipped as a repeat stays
        // unmarked. Once set, it is not cleared by a later call that writes nothing.
        object->emitted |= sink.count > before;
    }
    return sink.count - start;
}

std::optional<J2KTlmLayout> J2KTlmParams_GetLayout(const J2KParams& tlm)
{
    const auto entries = J2KParams_GetInt(tlm, attr::TLM_NumOfTileParts);
    const auto indexSize = J2KParams_GetInt(tlm, attr::TLM_ST_Size);
    const auto longLengths = J2KParams_GetInt(tlm, attr::TLM_SP_Size);
    // If one of the four values is missing there is no layout, and J2KTlmParams_Write writes
    // nothing.
    if (!entries || !indexSize || !longLengths || !J2KParams_GetInt(tlm, attr::TLM_Index))
        return {};
    Require(*indexSize >= 0 && *indexSize <= 2 && (*longLengths == 0 || *longLengths == 1));
    // Lengths take 2 bytes, or 4 when long.
    return J2KTlmLayout{*entries, *indexSize, 2 << *longLengths};
}

// Segments hold no negative coordinates, but a mirrored canvas has them. The shift is a multiple
// of the tile size and of the components' precinct periods, so the cuts between tiles and
// precincts stay at the same samples. With a tile origin of -15, tiles of 16 and a common period
// of 64, the shift is 64 and the tile origin becomes 49.
J2KPoint J2KSizParams_OriginShift(const J2KParams& siz)
{
    const J2KPoint tileOrigin = Pair(siz, attr::XYTOsiz);
    if (tileOrigin.y >= 0 && tileOrigin.x >= 0)
        return {};
    J2KPoint period = Pair(siz, attr::XYTsiz);
    for (const J2KParams* object : J2KParams_List(*siz.cluster)) {
        if (object->kind == J2KKind::COD && object->component != kEveryComponent)
            period = J2KUtil_LeastCommonMultiple(period, PrecinctPeriod(*object));
    }
    return J2KUtil_CeilDiv(J2KPoint{} - tileOrigin, period) * period;
}

} // namespace vorn::j2k
