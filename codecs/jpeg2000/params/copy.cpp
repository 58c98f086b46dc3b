/*
 * Carries coding parameters from one cluster of objects to another while dropping leading
 * components, dropping the highest resolution levels, transposing or mirroring. CopyObjects pairs
 * target objects with source objects and hands the pairs to J2KParams_CopyDispatch, which wraps
 * each in a Copy and picks the routine for its kind. That routine applies the parts of the
 * transform that touch its attributes. A mirrored canvas comes out at negative coordinates, and
 * J2KSizParams_OriginShift moves it back when the SIZ segment is written.
 */
#include "codecs/jpeg2000/params/copy.h"

#include "codecs/jpeg2000/base/error.h"

namespace vorn::j2k {
namespace {

// One copy between two objects of a kind.
struct Copy {
    J2KParams& target;
    const J2KParams& source;
    const J2KCopyTransform& transform;

    // An inherited value comes back empty, so Values skips it and the target goes on inheriting
    // inside its own cluster. Copying it would pin the value to this one object.
    std::optional<int> Own(const J2KAttributeSpec& name, int record = 0, int field = 0) const
    {
        return J2KParams_GetInt(source, name, record, field, kOwnValues);
    }

    int Records(const J2KAttributeSpec& name) const { return J2KParams_CountRecords(source, name, kOwnValues); }

    void Values(std::initializer_list<const J2KAttributeSpec*> names) const
    {
        for (const J2KAttributeSpec* name : names) {
            if (const auto value = Own(*name))
                J2KParams_SetInt(target, *name, *value);
        }
    }

    // Copies the records from `first` on to the front, transposed. The last record stands for any beyond it.
    void Pairs(const J2KAttributeSpec& name, int first = 0) const
    {
        const int records = Records(name);
        // With 6 records and `first` 2, records 2 to 5 land on 0 to 3. With a single record the
        // start falls back to 0 and that record is copied. With no record the loop does not run.
        first = std::clamp(records - 1, 0, first);
        for (int record = first; record < records; ++record) {
            if (const auto pair = J2KParams_GetPair(source, name, record, kOwnValues))
                J2KParams_SetPair(target, name, transform.orientation.Transposed(*pair), record - first);
        }
    }
};

// The tiling along one axis of the canvas.
struct TiledAxis {
    Coord origin;
    Coord extent;
    Coord tileOrigin;
    Coord tileSize;
};

// Maps position p to -p, so the half-open range from origin to extent becomes 1 - extent to 1 -
// origin. A canvas of 0 to 10 with tiles of 4 from 0 becomes -9 to 1 with tiles from -11: the cuts
// at 4 and 8 move to -3 and -7. The new tile origin comes from the end of the last whole tile, 12,
// and not from the end of the canvas.
TiledAxis Mirrored(TiledAxis axis)
{
    // The canvas will be moved by a multiple of the tile size and of the precinct size; a power of two keeps that
    // small.
    if (axis.tileOrigin + axis.tileSize >= axis.extent)
        axis.tileSize = static_cast<Coord>(std::bit_ceil(std::uint64_t(axis.tileSize)));
    // Only a single tile that reaches the end of the canvas has been enlarged, so no cut between
    // tiles has moved.
    const Coord tiles = J2KUtil_CeilDiv(axis.extent - axis.tileOrigin, axis.tileSize);
    return {1 - axis.extent, 1 - axis.origin, 1 - axis.tileOrigin - tiles * axis.tileSize, axis.tileSize};
}

// `field` is the axis in the target, 0 for vertical and 1 for horizontal. Transposing only changes
// which source axis is read, and mirroring comes after it, so the mirror flags refer to the
// target's axes.
void CopyTiledAxis(const Copy& copy, int field, bool mirror)
{
    const int sourceField = copy.transform.orientation.transpose ? 1 - field : field;
    const auto get = [&](const J2KAttributeSpec& name) { return Required(copy.Own(name, 0, sourceField)); };
    const auto set = [&](const J2KAttributeSpec& name, Coord value) {
        // Mirroring makes negative values legitimate, hence the signed range. A single tile larger
        // than 2^30 is rounded up to 2^31 by Mirrored and is refused here.
        Require(value >= INT32_MIN && value <= INT32_MAX);
        J2KParams_SetInt(copy.target, name, static_cast<int>(value), 0, field);
    };
    TiledAxis axis{get(attr::XYOsiz), get(attr::XYsiz), get(attr::XYTOsiz), get(attr::XYTsiz)};
    if (mirror)
        axis = Mirrored(axis);
    set(attr::XYOsiz, axis.origin);
    set(attr::XYsiz, axis.extent);
    set(attr::XYTOsiz, axis.tileOrigin);
    set(attr::XYTsiz, axis.tileSize);
}

// The components' sizes are not copied: finalising the target derives them from the extent and the
// factors set here.
void J2KSizParams_Copy(const Copy& copy)
{
    const auto& [first, discardedLevels, orientation] = copy.transform;
    copy.Values({&attr::Rsiz});
    CopyTiledAxis(copy, 0, orientation.verticalMirror);
    CopyTiledAxis(copy, 1, orientation.horizontalMirror);

    const int components = Required(copy.Own(attr::Csiz)) - first;
    J2KParams_SetInt(copy.target, attr::Csiz, components);
    for (int c = 0; c < components; ++c) {
        for (const J2KAttributeSpec* name : {&attr::Ssiz_value, &attr::Ssiz_signe})
            J2KParams_SetInt(copy.target, *name, Required(J2KParams_GetInt(copy.source, *name, first + c)), c);
        const J2KPoint factors = Required(J2KParams_GetPair(copy.source, attr::XYRsiz, first + c));
        // The canvas keeps its scale, so each dropped level doubles the factors. A factor of 1
        // with 2 levels dropped becomes 4, and a component 10 samples wide becomes ceil(10 / 4) =
        // 3.
        J2KParams_SetPair(copy.target, attr::XYRsiz, orientation.Transposed(factors) << discardedLevels, c);
    }
}

void J2KCodParams_Copy(const Copy& copy)
{
    const auto& [firstComponent, discardedLevels, orientation] = copy.transform;
    // These values hold for a whole tile or stream, so an object for a single component skips
    // them.
    if (copy.target.component == kEveryComponent) {
        copy.Values({&attr::SGcod_Layers, &attr::Scod_SOP, &attr::Scod_EPH, &attr::SGcod_Porder});
        // The colour transform works on the first three components together, so it cannot survive
        // the loss of component 0.
        if (const auto transformed = copy.Own(attr::SGcod_ColorTrans))
            J2KParams_SetBool(copy.target, attr::SGcod_ColorTrans, *transformed && firstComponent == 0);
        if (const auto given = J2KParams_GetPair(copy.source, attr::Scod_ALB, 0, kOwnValues)) {
            const J2KPoint anchor = orientation.Mirrored(orientation.Transposed(*given)) + orientation.Mirrors();
            J2KParams_SetPair(copy.target, attr::Scod_ALB, anchor);
        }
    }
    // The number of dropped levels must not exceed the source's count, since J2KQcdParams_Finalize
    // refuses a negative one.
    if (const auto levels = copy.Own(attr::SPcod_DecompLevels))
        J2KParams_SetInt(copy.target, attr::SPcod_DecompLevels, *levels - discardedLevels);
    copy.Values({&attr::Srev, &attr::SPcod_Wavelet, &attr::Scod_Precincts, &attr::SPcod_ACModes});
    copy.Pairs(attr::SPcod_XYBlock);
    // Record 0 belongs to the full resolution, so the records of the dropped levels are the ones
    // at the front.
    copy.Pairs(attr::SPcod_Precincts, discardedLevels);
}

void J2KQcdParams_Copy(const Copy& copy)
{
    copy.Values({&attr::Sqcd_G, &attr::Sqcd_D});
    for (const J2KAttributeSpec* name : {&attr::Sqcd_S, &attr::Sqcd_R}) {
        // Bands run from the lowest resolution up. The records of dropped levels are therefore at
        // the end, where a target with fewer levels does not read them.
        const int bands = copy.Records(*name);
        for (int band = 0; band < bands; ++band) {
            // HL and LH change places.
            constexpr int kToTransposed[] = {0, 1, -1};
            // After band 0 each level holds HL, LH and HH. Band 1 goes to place 2, band 2 to place
            // 1, and band 3 stays.
            const int place = band + (copy.transform.orientation.transpose ? kToTransposed[band % 3] : 0);
            J2KParams_SetInt(copy.target, *name, Required(copy.Own(*name, band)), place);
        }
    }
}

void J2KPocParams_Copy(const Copy& copy)
{
    const int records = copy.Records(attr::LPOC_O);
    for (int record = 0; record < records; ++record) {
        int fields[kProgressionFields];
        for (int field = 0; field < kProgressionFields; ++field) {
            const auto value = copy.Own(attr::LPOC_O, record, field);
            // An incomplete record ends the copy, and the records before it stay in the target.
            if (!value)
                return;
            fields[field] = *value;
        }
        // With 2 components dropped, a progression over components 1 to 4 becomes 0 to 2. One that
        // ended at 2 has nothing left and takes the branch below. It is kept as an empty record,
        // so the later ones keep their places.
        fields[kCSpoc] = std::max(fields[kCSpoc] - copy.transform.firstComponent, 0);
        fields[kCEpoc] -= copy.transform.firstComponent;
        if (fields[kCEpoc] < 1) {
            // An end of 0 would be read as 256, so the progression is emptied by its layers.
            fields[kCEpoc] = 1;
            fields[kLYEpoc] = 0;
        }
        for (int field = 0; field < kProgressionFields; ++field)
            J2KParams_SetInt(copy.target, attr::LPOC_O, fields[field], record, field);
    }
}

void J2KCrgParams_Copy(const Copy& copy)
{
    if (copy.transform.orientation.Mirrors() != J2KPoint{})
        J2KCrgParams_ClearOffsets(copy.target);
    copy.Pairs(attr::SRG_O, copy.transform.firstComponent);
}

void J2KRgnParams_Copy(const Copy& copy)
{
    copy.Values({&attr::Srgn_Shift});
}

void J2KOrgParams_Copy(const Copy& copy)
{
    copy.Values({&attr::Ltwx, &attr::Lzwlt});
}

void CopyObjects(const std::vector<J2KParams*>& targets, J2KParamCluster& sources, const J2KCopyTransform& transform)
{
    for (J2KParams* target : targets) {
        // Component 0 of the target is component firstComponent of the source. The marker for
        // every component is no index and must not be shifted.
        const int component = target->component + (target->component == kEveryComponent ? 0 : transform.firstComponent);
        const J2KParams* source = J2KParams_Find(sources, target->kind, target->tile, component, target->instance);
        // An object that is no longer pristine keeps what it has, so settings made before the copy
        // win over the source's.
        if (source && target->pristine)
            J2KParams_CopyDispatch(*target, *source, transform);
    }
}

} // namespace

void J2KParams_CopyDispatch(J2KParams& target, const J2KParams& source, const J2KCopyTransform& transform)
{
    const Copy copy{target, source, transform};
    switch (target.kind) {
    case J2KKind::SIZ:
        return J2KSizParams_Copy(copy);
    case J2KKind::COD:
        return J2KCodParams_Copy(copy);
    case J2KKind::QCD:
        return J2KQcdParams_Copy(copy);
    case J2KKind::RGN:
        return J2KRgnParams_Copy(copy);
    case J2KKind::POC:
        return J2KPocParams_Copy(copy);
    case J2KKind::ORG:
        return J2KOrgParams_Copy(copy);
    case J2KKind::CRG:
        return J2KCrgParams_Copy(copy);
    case J2KKind::TLM:
        // A TLM lists the tile-parts of one particular stream, so nothing in it carries over.
        return;
    }
}

void J2KParams_CopyCluster(J2KParamCluster& target, J2KParamCluster& source, const J2KCopyTransform& transform)
{
    CopyObjects(J2KParams_List(target), source, transform);
}

void J2KParams_LinkCopy(J2KParamCluster& target, J2KParamCluster& source)
{
    CopyObjects(J2KParams_List(target, kMainHeader), source, {});
}

void J2KCrgParams_ClearOffsets(J2KParams& crg)
{
    J2KParams_ClearAttribute(crg, attr::SRG_O);
}

} // namespace vorn::j2k
