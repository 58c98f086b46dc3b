// The calls that find, insert and delete elements.
#include "companions/dicom/exports/boundary.h"

using namespace vorn::dicom;

namespace {

// Without a neighbour the new element goes into the data set itself, with asChild into the
// neighbour, and otherwise beside it, which means into its parent.
Element& ParentFor(VDicomDataSet* dataSet, VDicomElement* neighbour, bool asChild)
{
    Element& element = ElementOrRoot(dataSet, neighbour);
    return neighbour && !asChild ? *element.Parent() : element;
}

} // namespace

// Null means either not found or failed; this call sets the last error just in the second case.
VDicomElement* VORN_CALL V_DicomFindFirstElement(VDicomDataSet* dataSet, VDicomElement* parent, uint32_t tag,
                                                 int32_t wholeTree)
{
    return OrNothing([&] {
        const Element& scope = ElementOrRoot(dataSet, parent);
        return wholeTree ? FindInTree(scope, tag) : scope.Find(tag);
    });
}

// Without sameLevel the element plays no part and is not checked; the result is then the first of
// the data set.
VDicomElement* VORN_CALL V_DicomGetFirstElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                                uint32_t /*flags*/)
{
    return OrNothing(
        [&] { return FirstChild(element && sameLevel ? *ElementIn(dataSet, element).Parent() : RootOf(dataSet)); });
}

// Without sameLevel the result may lie deep inside a sequence and need not be an element of the
// top level, unlike that of V_DicomGetFirstElement.
VDicomElement* VORN_CALL V_DicomGetLastElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                               uint32_t /*flags*/)
{
    return OrNothing([&] {
        return element && sameLevel ? LastChild(*ElementIn(dataSet, element).Parent())
                                    : LastDescendant(RootOf(dataSet));
    });
}

VDicomElement* VORN_CALL V_DicomGetNextElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                               uint32_t /*flags*/)
{
    return OrNothing([&] {
        const Element& current = ElementIn(dataSet, element);
        return sameLevel ? current.Sibling(+1) : NextInTree(current);
    });
}

VDicomElement* VORN_CALL V_DicomGetChildElement(VDicomDataSet* dataSet, VDicomElement* element, uint32_t /*flags*/)
{
    return OrNothing([&] { return FirstChild(ElementIn(dataSet, element)); });
}

VDicomElement* VORN_CALL V_DicomInsertElement(VDicomDataSet* dataSet, VDicomElement* neighbour, int32_t asChild,
                                              uint32_t tag, uint16_t vr, int32_t sequence, uint32_t position)
{
    return OrNothing([&] {
        Element& parent = ParentFor(dataSet, neighbour, asChild != 0);
        // The position counts just for items; any other tag is inserted without it.
        Element& element = tag == tag::Item ? parent.InsertItem(position, vr) : parent.Insert(tag, vr);
        // For other tags the sequence flag has no effect.
        if (sequence && element.IsPixelData())
            element.length = V_DICOM_UNDEFINED_LENGTH;
        return &element;
    });
}

VDicomElement* VORN_CALL V_DicomDeleteElement(VDicomDataSet* dataSet, VDicomElement* element)
{
    return OrNothing([&] {
        const Element& doomed = ElementIn(dataSet, element);
        // The predecessor has to be found while the element is still in the tree. Returning it
        // lets a caller that deletes while walking go on from there with V_DicomGetNextElement.
        Element* const previous = PreviousInTree(doomed);
        doomed.Parent()->Remove(doomed);
        return previous;
    });
}
