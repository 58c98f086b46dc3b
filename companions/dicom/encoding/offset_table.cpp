/*
 * Works out where the fragments start and returns a table of frame offsets if one fits them, or no
 * bytes at all.
 */
#include "companions/dicom/encoding/offset_table.h"

#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/model/tree_walk.h"
#include "companions/dicom/values/numbers.h"

#include <algorithm>

namespace vorn::dicom {
namespace {

// Where each fragment begins, counted from the first.
std::vector<double> FragmentOffsets(const Element& table)
{
    std::vector<double> offsets;
    uint64_t offset = 0;
    for (const Element* fragment = table.Sibling(+1); fragment; fragment = fragment->Sibling(+1)) {
        offsets.push_back(static_cast<double>(offset));
        const uint64_t size = fragment->GetValue().Size();
        // Fragments of 10, 7 and 4 bytes begin at 0, 18 and 34: the 7 are padded to 8, and a
        // header of 8 precedes each.
        offset += kItemHeaderSize + size + size % 2;
    }
    return offsets;
}

bool LeadsToFrames(const std::vector<double>& table, const std::vector<double>& fragments, size_t frames)
{
    // The order matters: front and back need a table that is not empty, and includes needs sorted
    // input. Beginning at 0, sorted and with its last value in range, the table also fits the
    // 32-bit cast that follows.
    return !table.empty() && table.size() == frames && table.front() == 0 && table.back() <= UINT32_MAX &&
           std::ranges::is_sorted(table) && std::ranges::includes(fragments, table);
}

} // namespace

Bytes OffsetTableOf(const Element& pixelData)
{
    const Element* const item = FirstChild(pixelData);
    if (!item || item->vr != vr::UL)
        return {};

    const size_t frames = CountIn(pixelData.Parent()->Find(tag::NumberOfFrames)).value_or(1);
    const std::vector<double> fragments = FragmentOffsets(*item);
    const std::vector<double> table = fragments.size() == frames ? fragments : GetNumbers(*item);

    Bytes bytes;
    if (LeadsToFrames(table, fragments, frames)) {
        for (const double offset : table)
            AppendNumber(bytes, static_cast<uint32_t>(offset));
    }
    return bytes;
}

} // namespace vorn::dicom
