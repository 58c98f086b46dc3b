/*
 * Keeps marker segments sorted by key and then by index, and moves one key's segments out without
 * copying them.
 */
#include "codecs/jpeg2000/codestream/marker_list.h"

#include <algorithm>
#include <utility>

namespace vorn::j2k {

void J2KMarkerList_AddCopy(J2KMarkerList& list, int key, ByteSpan payload)
{
    Require(!payload.empty(), kBadStructure);
    const std::pair place{key, int{payload[0]}};
    // Stops at the first copy that is strictly greater, so equal ones stay in order of arrival.
    const auto after =
        std::ranges::find_if(list, [&](const J2KMarkerCopy& copy) { return std::pair(copy.key, copy.z) > place; });
    list.insert(after, {key, place.second, {payload.begin() + 1, payload.end()}});
}

J2KMarkerList J2KList_RemoveByKey(J2KMarkerList& list, int key)
{
    J2KMarkerList removed;
    for (auto copy = list.begin(); copy != list.end();) {
        // Taken before the splice, after which `copy` belongs to the other list.
        const auto next = std::next(copy);
        if (copy->key == key)
            removed.splice(removed.end(), list, copy);
        copy = next;
    }
    return removed;
}

void J2KMarkerList_Free(J2KMarkerList& list)
{
    list.clear();
}

} // namespace vorn::j2k
