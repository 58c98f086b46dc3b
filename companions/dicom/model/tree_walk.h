// Ways through a data set in the order of the file: each element before its children.
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

// These give null where there is none. The data set itself is never a result.
Element* FirstChild(const Element& parent);
Element* LastChild(const Element& parent);
Element* LastDescendant(const Element& parent);
Element* NextInTree(const Element& element);
Element* PreviousInTree(const Element& element);

// A tag among the children, or failing that inside them.
Element* FindInTree(const Element& parent, Tag wanted);

Element& DataSetOf(Element& element);

} // namespace vorn::dicom
