/*
 * Steps through the tree depth first, using only the links between parents, children and siblings.
 * No state is kept between calls, so each step starts from the element it is given.
 */
#include "companions/dicom/model/tree_walk.h"

namespace vorn::dicom {

Element* FirstChild(const Element& parent)
{
    return parent.Children().empty() ? nullptr : parent.Children().front().get();
}

Element* LastChild(const Element& parent)
{
    return parent.Children().empty() ? nullptr : parent.Children().back().get();
}

Element* LastDescendant(const Element& parent)
{
    Element* last = LastChild(parent);
    while (last && !last->Children().empty())
        last = LastChild(*last);
    return last;
}

Element* NextInTree(const Element& element)
{
    Element* next = FirstChild(element);
    // Climbs until some level has a next sibling. At the data set there is neither sibling nor
    // parent, which ends the walk with null.
    for (const Element* level = &element; level && !next; level = level->Parent())
        next = level->Sibling(+1);
    return next;
}

Element* PreviousInTree(const Element& element)
{
    // What comes just before an element is the deepest last descendant of its previous sibling, or
    // else its parent.
    if (Element* const sibling = element.Sibling(-1))
        return sibling->Children().empty() ? sibling : LastDescendant(*sibling);
    Element* const parent = element.Parent();
    return parent && parent->Parent() ? parent : nullptr;
}

Element* FindInTree(const Element& parent, Tag wanted)
{
    // A match among the direct children wins over one that lies deeper but earlier in the file.
    if (Element* const found = parent.Find(wanted))
        return found;

    // Fragments hold no elements, and a search must not take longer as a recording grows.
    if (parent.IsPixelData())
        return nullptr;
    for (const auto& child : parent.Children()) {
        if (Element* const found = FindInTree(*child, wanted))
            return found;
    }
    return nullptr;
}

Element& DataSetOf(Element& element)
{
    return element.Parent() ? DataSetOf(*element.Parent()) : element;
}

} // namespace vorn::dicom
