/*
 * Builds and edits the tree of a data set. A parent owns its children, while each child points
 * back to it and knows its own index, so a change to a list must renumber what follows. An element
 * takes the storage of its value from its parent, which is how fragments come to share the spool
 * of their Pixel Data. A change of a value sets the length field with it.
 */
#include "companions/dicom/model/element.h"

#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/error.h"

#include <algorithm>

namespace vorn::dicom {

std::unique_ptr<Element> Element::NewDataSet()
{
    return std::make_unique<Element>(tag::Item, vr::SQ, nullptr);
}

Element::Element(Tag tag, Vr vr, Element* parent) : VDicomElement{tag, vr, 0}, m_parent(parent)
{
    Reset(vr);
}

Element* Element::Sibling(ptrdiff_t distance) const
{
    // Before the first child the sum wraps, so one comparison covers both ends: index 0 and
    // distance -1 give SIZE_MAX.
    const size_t index = m_index + distance;
    return m_parent && index < m_parent->m_children.size() ? m_parent->m_children[index].get() : nullptr;
}

Element* Element::Find(Tag wanted) const
{
    const size_t place = PlaceOf(wanted);
    return place < m_children.size() && m_children[place]->tag == wanted ? m_children[place].get() : nullptr;
}

Element* Element::FindInScope(Tag wanted) const
{
    for (const Element* scope = this; scope; scope = scope->m_parent) {
        if (Element* const found = scope->Find(wanted))
            return found;
    }
    return nullptr;
}

Element& Element::Insert(Tag newTag, Vr newVr)
{
    Require(HoldsElements() && GroupOf(newTag) != kDelimiterGroup && IsKnownVr(newVr));
    Require(newTag != tag::PixelData || newVr == vr::OB || newVr == vr::OW);
    // The object itself is kept, so references to it stay good, but its children are destroyed.
    if (Element* const existing = Find(newTag)) {
        existing->Reset(newVr);
        return *existing;
    }
    return Adopt(PlaceOf(newTag), std::make_unique<Element>(newTag, newVr, this));
}

Element& Element::InsertItem(size_t position, Vr fragmentVr)
{
    Require(IsSequence() || (IsPixelData() && IsKnownVr(fragmentVr) && fragmentVr != vr::SQ));
    // A sequence counts itself: with 31 sequences around it, it can take items, and with 32 it
    // can't.
    Require(Nesting() <= kMaxNesting, V_DICOM_ERROR_TOO_DEEP);
    auto item = std::make_unique<Element>(tag::Item, IsSequence() ? vr::SQ : fragmentVr, this);
    Element& inserted = Adopt(std::min(position, m_children.size()), std::move(item));
    // Pixel Data that has native frames keeps their size as its length.
    if (m_value.IsEmpty())
        length = V_DICOM_UNDEFINED_LENGTH;
    return inserted;
}

void Element::Remove(const Element& child)
{
    // Read before the erase, which destroys the child.
    const size_t index = child.m_index;
    m_children.erase(m_children.begin() + index);
    Renumber(index);
}

void Element::CopyElementsFrom(const Element& source)
{
    Require(HoldsElements() && source.HoldsElements());
    // The copies grow in a separate item, so a failure leaves this one as it was. It is given the
    // same parent so that the nesting limit counts the sequences around this item. The moved
    // children still point to the local copy and need their parent set.
    Element copy(tag, vr, m_parent);
    copy.AddCopiesOfChildren(source);
    m_children = std::move(copy.m_children);
    for (const auto& child : m_children)
        child->m_parent = this;
}

void Element::SetValue(ByteView bytes)
{
    Require(vr != vr::SQ);
    Value replacement = m_value.EmptySibling();
    // A fragment is spooled as the file will hold it.
    Spool::Framing framing;
    // A fragment of 5 bytes gets a marker that says 6 and one byte of trail, while its length
    // field says 5. The bound keeps the even size within 32 bits.
    if (m_parent && m_parent->IsPixelData() && bytes.size() < Value::kMaxSize) {
        const bool odd = bytes.size() % 2 != 0;
        framing.lead = ItemMarker(tag::Item, static_cast<uint32_t>(bytes.size() + odd));
        framing.trail.resize(odd);
    }
    replacement.Insert(
        0, bytes.size(), [bytes](const Sink& sink) { sink(bytes); }, framing);
    m_value = std::move(replacement);
    length = m_value.Size();
}

void Element::InsertIntoValue(uint64_t offset, uint64_t size, const Producer& produce)
{
    Require(vr != vr::SQ);
    m_value.Insert(offset, size, produce);
    length = m_value.Size();
}

void Element::ClearValue()
{
    m_value = m_value.EmptySibling();
    length = vr == vr::SQ || !m_children.empty() ? V_DICOM_UNDEFINED_LENGTH : 0;
}

void Element::Reset(Vr newVr)
{
    // Pixel Data starts a spool of its own, also when it is emptied for reuse.
    if (IsPixelData())
        m_value = Value(std::make_shared<Spool>());
    else
        m_value = m_parent ? m_parent->m_value.EmptySibling() : Value();
    m_children.clear();
    vr = newVr;
    length = vr == vr::SQ ? V_DICOM_UNDEFINED_LENGTH : 0;
}

Element& Element::Adopt(size_t index, std::unique_ptr<Element> child)
{
    m_children.insert(m_children.begin() + index, std::move(child));
    Renumber(index);
    return *m_children[index];
}

void Element::Renumber(size_t from)
{
    for (size_t index = from; index < m_children.size(); ++index)
        m_children[index]->m_index = index;
}

size_t Element::PlaceOf(Tag wanted) const
{
    // The search relies on the order of the tags. Among tags 10, 20 and 40, wanting 20 gives 1,
    // and wanting 30 gives 2, the place to insert it.
    const auto place =
        std::ranges::partition_point(m_children, [wanted](const auto& child) { return child->tag < wanted; });
    return place - m_children.begin();
}

int Element::Nesting() const
{
    int sequences = 0;
    for (const Element* element = this; element; element = element->m_parent)
        sequences += element->IsSequence() ? 1 : 0;
    return sequences;
}

void Element::AddCopiesOfChildren(const Element& source)
{
    for (const auto& original : source.m_children) {
        Element& copy = HoldsElements() ? Insert(original->tag, original->vr) : InsertItem(SIZE_MAX, original->vr);
        const Value& value = original->m_value;
        copy.m_value.Insert(0, value.Size(), [&value](const Sink& sink) { value.Read(sink); });
        copy.AddCopiesOfChildren(*original);
        // Set last, because adding items to the copy can change its length to the undefined one.
        copy.length = original->length;
    }
}

} // namespace vorn::dicom
