/*
 * Describes each VR by one row of a constant table, which the rest of the code asks through
 * TraitsOf. The lookup is a binary search, and a VR without a row is treated as UN.
 */
#include "companions/dicom/standard/vr.h"

#include <algorithm>
#include <iterator>

namespace vorn::dicom {
namespace {

using enum Content;

// The rows have to stay in ascending order of vr, or Find misses some of them. The OW row, for
// example, reads: unsigned values of 2 bytes, no limit of characters, a 32-bit length in the
// explicit header.
constexpr VrTraits kTraits[] = {
    {vr::AE, Code, 0, 16, false},    {vr::AS, Code, 0, 4, false},     {vr::AT, Tags, 4, 0, false},
    {vr::CS, Code, 0, 16, false},    {vr::DA, Moment, 0, 8, false},   {vr::DS, Numeral, 0, 16, false},
    {vr::DT, Moment, 0, 26, false},  {vr::FD, Floating, 8, 0, false}, {vr::FL, Floating, 4, 0, false},
    {vr::IS, Numeral, 0, 12, false}, {vr::LO, Words, 0, 64, false},   {vr::LT, Words, 0, 10240, false},
    {vr::OB, Opaque, 1, 0, true},    {vr::OD, Floating, 8, 0, true},  {vr::OF, Floating, 4, 0, true},
    {vr::OL, Unsigned, 4, 0, true},  {vr::OV, Unsigned, 8, 0, true},  {vr::OW, Unsigned, 2, 0, true},
    {vr::PN, Words, 0, 194, false},  {vr::SH, Words, 0, 16, false},   {vr::SL, Signed, 4, 0, false},
    {vr::SQ, Items, 1, 0, true},     {vr::SS, Signed, 2, 0, false},   {vr::ST, Words, 0, 1024, false},
    {vr::SV, Signed, 8, 0, true},    {vr::TM, Moment, 0, 14, false},  {vr::UC, Words, 0, 0, true},
    {vr::UI, Code, 0, 64, false},    {vr::UL, Unsigned, 4, 0, false}, {vr::UN, Opaque, 1, 0, true},
    {vr::UR, Code, 0, 0, true},      {vr::US, Unsigned, 2, 0, false}, {vr::UT, Words, 0, 0, true},
    {vr::UV, Unsigned, 8, 0, true},
};

const VrTraits* Find(Vr vr)
{
    const VrTraits* const found = std::ranges::lower_bound(kTraits, vr, {}, &VrTraits::vr);
    return found != std::end(kTraits) && found->vr == vr ? found : nullptr;
}

} // namespace

bool IsKnownVr(Vr vr)
{
    return Find(vr) != nullptr;
}

const VrTraits& TraitsOf(Vr vr)
{
    // The row of UN has to exist, since this dereferences whatever Find returns.
    return *Find(IsKnownVr(vr) ? vr : vr::UN);
}

} // namespace vorn::dicom
