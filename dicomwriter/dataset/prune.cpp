/*
 * Strips a data set of empty optional attributes first, then of user-optional modules that hold
 * nothing. Emptiness is recursive: IsEmpty and IsSequenceEmpty call each other down through nested
 * sequences and items until an element with a value turns up. The library's description of the
 * class decides what is optional, and deletions go straight into the data set.
 */
#include "dicomwriter/dataset/prune.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr std::uint32_t kWalkFlags = 1;

bool IsSequenceEmpty(VDicomElement* sequence, const DataSet& dataSet);

bool IsEmpty(VDicomElement* element, const DataSet& dataSet)
{
    return element->length == V_DICOM_UNDEFINED_LENGTH ? IsSequenceEmpty(element, dataSet) : element->length == 0;
}

// Serves for items too, whose length is undefined as well.
bool IsSequenceEmpty(VDicomElement* sequence, const DataSet& dataSet)
{
    const CLoader& library = dataSet.Library();
    for (VDicomElement* child = library.V_DicomGetChildElement(dataSet.Handle(), sequence, kWalkFlags); child;
         child = library.V_DicomGetNextElement(dataSet.Handle(), child, TRUE, kWalkFlags)) {
        if (!IsEmpty(child, dataSet))
            return false;
    }
    return true;
}

bool IsModuleEmpty(const VDicomModule& module, const DataSet& dataSet)
{
    // A module without elements counts as empty too.
    return std::all_of(module.elements, module.elements + module.count,
                       [&](VDicomElement* element) { return IsEmpty(element, dataSet); });
}

void PruneElements(const VDicomIod& classIod, const DataSet& dataSet)
{
    const CLoader& library = dataSet.Library();
    const auto after = [&](VDicomElement* element) {
        return element ? library.V_DicomGetNextElement(dataSet.Handle(), element, FALSE, kWalkFlags)
                       : library.V_DicomGetFirstElement(dataSet.Handle(), nullptr, FALSE, kWalkFlags);
    };

    // A deleted element cannot serve as a starting point, so the walk resumes from the last one
    // kept, or from the front while there is none. With A kept and B deleted, the next step asks
    // again for what follows A.
    VDicomElement* lastKept = nullptr;
    while (VDicomElement* element = after(lastKept)) {
        const VDicomIod* entry = library.V_DicomFindIOD(&classIod, element->tag, V_DICOM_IOD_ELEMENT, 0);
        // An element that the class does not describe is kept even when empty, and so is an empty
        // one of type 1 or 2.
        if (entry && entry->usage == V_DICOM_TYPE_3 && IsEmpty(element, dataSet))
            library.V_DicomDeleteElement(dataSet.Handle(), element);
        else
            lastKept = element;
    }
}

void PruneModules(std::uint32_t dicomClass, const DataSet& dataSet)
{
    const CLoader& library = dataSet.Library();
    const std::uint32_t count = library.V_DicomGetCountModuleIOD(dicomClass);
    for (std::uint32_t index = 0; index < count; ++index) {
        const VDicomIod* entry = library.V_DicomFindIndexModuleIOD(dicomClass, index);
        if (!entry || entry->usage != V_DICOM_MODULE_USER_OPTION)
            continue;
        const VDicomModule* module = library.V_DicomFindModule(dataSet.Handle(), entry->code);
        if (module && IsModuleEmpty(*module, dataSet))
            library.V_DicomDeleteModule(dataSet.Handle(), entry->code);
    }
}

} // namespace

void PruneDataSet(std::uint32_t dicomClass, const DataSet& dataSet)
{
    if (const VDicomIod* classIod = dataSet.Library().V_DicomFindClassIOD(dicomClass))
        PruneElements(*classIod, dataSet);
    PruneModules(dicomClass, dataSet);
}

} // namespace vorn
