// The context groups (PS3.16) that the library knows.
#pragma once

#include "companions/include/vorn_companions.h"

#include <span>
#include <string_view>

struct VDicomContextGroup {
    std::wstring_view identifier;
    // A view, not a copy: the array behind it has to outlive the group.
    std::span<const VDicomCodedConcept> concepts;
};

namespace vorn::dicom {

const VDicomContextGroup* FindContextGroup(std::wstring_view identifier);
// The result points into the group's own concepts; null unless scheme and code value both match.
const VDicomCodedConcept* FindCodedConcept(const VDicomContextGroup& group, std::wstring_view schemeDesignator,
                                           std::wstring_view codeValue);

} // namespace vorn::dicom
