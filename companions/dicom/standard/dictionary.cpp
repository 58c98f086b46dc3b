/*
 * Finds the dictionary entry of a tag, and from it the VR of an element that states none. Exact
 * tags are tried first and repeating groups after them.
 */
#include "companions/dicom/standard/dictionary.h"

#include <algorithm>
#include <iterator>

namespace vorn::dicom {
namespace {

struct RepeatingTag {
    Tag mask;
    VDicomTag entry;
};

using namespace vr;
#include "companions/dicom/standard/dictionary_table.inc"

bool IsPrivate(Tag tag)
{
    return GroupOf(tag) % 2 != 0;
}

// PS3.5 7.8.1
bool IsPrivateCreator(Tag tag)
{
    return IsPrivate(tag) && ElementOf(tag) >= 0x0010 && ElementOf(tag) <= 0x00FF;
}

} // namespace

const VDicomTag* FindTag(Tag tag)
{
    if (IsPrivate(tag))
        return nullptr;

    // Binary search, so kTags has to stay in ascending order of tag.
    const VDicomTag* const entry = std::ranges::lower_bound(kTags, tag, {}, &VDicomTag::tag);
    if (entry != std::end(kTags) && entry->tag == tag)
        return entry;

    for (const RepeatingTag& repeating : kRepeatingTags) {
        if ((tag & repeating.mask) == repeating.entry.tag)
            return &repeating.entry;
    }
    return nullptr;
}

Vr ImpliedVr(Tag tag)
{
    if (const VDicomTag* const entry = FindTag(tag))
        return entry->vr;
    // The tag 0x00090010 reserves a private block and gives LO; 0x00091001 lies inside such a
    // block and gives UN.
    return IsPrivateCreator(tag) ? LO : UN;
}

bool IsSignedLikePixels(Tag tag)
{
    return std::ranges::binary_search(kSignedLikePixels, tag);
}

} // namespace vorn::dicom
