// A node of a data set's tree. The data set itself is an item without a parent.
//
//   an item       holds elements, in the order of their tags and none twice
//   a sequence    holds items
//   Pixel Data    holds native frames as its value, or fragments: items that have a value in place of children
//
// Pixel Data and its fragments share one spool; all other values are in memory.
#pragma once

#include "companions/dicom/model/value.h"
#include "companions/dicom/standard/tags.h"
#include "companions/dicom/standard/vr.h"

namespace vorn::dicom {

class Element : public VDicomElement {
public:
    using List = std::vector<std::unique_ptr<Element>>;

    // Bounds every recursion over the tree.
    static constexpr int kMaxNesting = 32;

    static std::unique_ptr<Element> NewDataSet();

    Element(Tag tag, Vr vr, Element* parent);
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    bool HoldsElements() const { return tag == tag::Item && vr == vr::SQ; }
    bool IsSequence() const { return tag != tag::Item && vr == vr::SQ; }
    bool IsPixelData() const { return tag == tag::PixelData; }

    Element* Parent() const { return m_parent; }
    const List& Children() const { return m_children; }

    // Null beyond either end.
    Element* Sibling(ptrdiff_t distance) const;

    Element* Find(Tag wanted) const;

    // Looks in this item and then in those around it: how a character set or a pixel representation is inherited.
    Element* FindInScope(Tag wanted) const;

    // An empty element of this item. One that has the tag already is emptied and used again.
    Element& Insert(Tag newTag, Vr newVr);

    // A new item of this sequence, or fragment of this Pixel Data. A position beyond the end is the end.
    Element& InsertItem(size_t position = SIZE_MAX, Vr fragmentVr = vr::OB);

    void Remove(const Element& child);

    // Replaces the elements of this item by copies of those of another, all or none.
    void CopyElementsFrom(const Element& source);

    const Value& GetValue() const { return m_value; }
    void SetValue(ByteView bytes);
    void InsertIntoValue(uint64_t offset, uint64_t size, const Producer& produce);
    void ClearValue();

private:
    void Reset(Vr newVr);
    Element& Adopt(size_t index, std::unique_ptr<Element> child);
    void Renumber(size_t from);
    size_t PlaceOf(Tag wanted) const;
    int Nesting() const;
    void AddCopiesOfChildren(const Element& source);

    uint32_t m_index = 0; // among the parent's children
    Element* m_parent;
    List m_children;
    Value m_value;
};

} // namespace vorn::dicom
