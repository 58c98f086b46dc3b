// The calls that consult the standard's tables: the dictionary, the classes with their modules, the context groups.
#include "companions/dicom/classes/storage_class.h"
#include "companions/dicom/exports/boundary.h"
#include "companions/dicom/standard/context_groups.h"
#include "companions/dicom/standard/dictionary.h"

using namespace vorn::dicom;

const VDicomTag* VORN_CALL V_DicomFindTag(uint32_t tag)
{
    return FindTag(tag);
}

const VDicomIod* VORN_CALL V_DicomFindClassIOD(uint32_t classCode)
{
    return FindClass(classCode);
}

const VDicomIod* VORN_CALL V_DicomFindIOD(const VDicomIod* classIod, uint32_t code, uint32_t kind, uint32_t /*flags*/)
{
    // The caller's record serves just for its kind and code, and the class is looked up again, so
    // the entry searched is the table's own. A record of another kind, an unknown code, or a
    // wanted kind other than module or element gives null.
    const StorageClass* const storageClass =
        classIod && classIod->kind == V_DICOM_IOD_CLASS ? FindClass(classIod->code) : nullptr;
    if (storageClass && kind == V_DICOM_IOD_MODULE)
        return FindModule(*storageClass, code);
    if (storageClass && kind == V_DICOM_IOD_ELEMENT)
        return FindAttribute(*storageClass, code);
    return nullptr;
}

uint32_t VORN_CALL V_DicomGetCountModuleIOD(uint32_t classCode)
{
    const StorageClass* const storageClass = FindClass(classCode);
    return storageClass ? storageClass->modules.size() : 0;
}

const VDicomIod* VORN_CALL V_DicomFindIndexModuleIOD(uint32_t classCode, uint32_t index)
{
    // An unknown class counts 0 modules, so no index passes the test and the second FindClass is
    // not reached. With 5 modules, 4 is the last valid index.
    return index < V_DicomGetCountModuleIOD(classCode) ? &FindClass(classCode)->modules[index] : nullptr;
}

const VDicomModule* VORN_CALL V_DicomFindModule(VDicomDataSet* dataSet, uint32_t moduleCode)
{
    return OrNothing([&] {
        const std::vector<Element*> elements = ElementsOfModule(RootOf(dataSet), moduleCode);
        dataSet->moduleElements.assign(elements.begin(), elements.end());
        // The record points into moduleElements, so it is built after the assignment, which may
        // move the storage. Both live in the data set: the next call for it overwrites the earlier
        // result.
        dataSet->module = {moduleCode, static_cast<uint32_t>(elements.size()), dataSet->moduleElements.data()};
        return elements.empty() ? nullptr : &dataSet->module;
    });
}

void VORN_CALL V_DicomDeleteModule(VDicomDataSet* dataSet, uint32_t moduleCode)
{
    ResultOf([&] {
        Element& root = RootOf(dataSet);
        // The list is complete before the first removal, so the loop does not walk the children
        // that it is changing. Handles to the removed elements are invalid afterwards.
        for (const Element* element : ElementsOfModule(root, moduleCode))
            root.Remove(*element);
    });
}

// Reports whether the group can be found and hands out nothing else. A null identifier counts as
// not found.
uint16_t VORN_CALL V_DicomLoadContextGroup(const wchar_t* identifier)
{
    return V_DicomFindContextGroup(identifier) ? V_DICOM_SUCCESS : V_DICOM_ERROR_PARAMETER;
}

const VDicomContextGroup* VORN_CALL V_DicomFindContextGroup(const wchar_t* identifier)
{
    return identifier ? FindContextGroup(identifier) : nullptr;
}

const VDicomCodedConcept* VORN_CALL V_DicomFindCodedConcept(const VDicomContextGroup* group,
                                                            const wchar_t* schemeDesignator, const wchar_t* codeValue)
{
    return group && schemeDesignator && codeValue ? FindCodedConcept(*group, schemeDesignator, codeValue) : nullptr;
}
