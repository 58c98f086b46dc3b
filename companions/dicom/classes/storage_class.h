// What the definition of a class means for a data set.
#pragma once

#include "companions/dicom/classes/definitions.h"
#include "companions/dicom/model/element.h"

namespace vorn::dicom {

const StorageClass* FindClass(uint32_t code);
const StorageClass& DefaultClass();

// Goes by SOP Class UID; a class that is not defined here counts as the default class.
const StorageClass& ClassOf(const Element& dataSet);

const ModuleUse* FindModule(const StorageClass& storageClass, uint32_t code);

// Of the attribute's places in the class, the one with the strictest type.
const Attribute* FindAttribute(const StorageClass& storageClass, Tag tag);

std::unique_ptr<Element> NewDataSetOf(const StorageClass& storageClass);

// Leaves out what also belongs to an earlier module, so that deleting an optional module takes nothing required.
std::vector<Element*> ElementsOfModule(const Element& dataSet, uint32_t moduleCode);

} // namespace vorn::dicom
