/*
 * Builds the meta group in a scratch data set, so the source stays untouched, and encodes it to
 * bytes. The source's own elements are copied first and the required ones are set over them; the
 * reverse order would let stale values win. The group length is worked out last, since it can be
 * counted only once the other elements are encoded.
 */
#include "companions/dicom/encoding/meta_group.h"

#include "build_settings.h"
#include "companions/dicom/encoding/element_writer.h"
#include "companions/dicom/values/ascii.h"

namespace vorn::dicom {
namespace {

constexpr uint8_t kMetaVersion[] = {0x00, 0x01};

// (0002,0000), UL, four bytes
constexpr uint8_t kGroupLengthHeader[] = {0x02, 0x00, 0x00, 0x00, 'U', 'L', 0x04, 0x00};

// The group names the program that wrote the file, which is not the one that wrote its template.
bool IsForeignVersionName(const Element& element)
{
    if (element.tag != tag::ImplementationVersionName)
        return false;
    // The source's UID has to be asked, since the new group later gets this program's own. Without
    // a UID, or with this program's, the name is kept.
    const std::string implementation = StoredText(element.Parent()->Find(tag::ImplementationClassUid));
    return !implementation.empty() && implementation != build::kImplementationClassUid;
}

void CopyGivenElements(const Element& dataSet, Element& group)
{
    for (const auto& element : dataSet.Children()) {
        if (GroupOf(element->tag) == kMetaGroup && !element->GetValue().IsEmpty() && !IsForeignVersionName(*element))
            group.Insert(element->tag, element->vr).SetValue(element->GetValue().ReadAll());
    }
}

void SetUid(Element& group, Tag tag, std::string_view uid)
{
    StoreText(group.Insert(tag, vr::UI), uid);
}

void MirrorUid(const Element& dataSet, Tag source, Element& group, Tag mirror)
{
    const std::string uid = StoredText(dataSet.Find(source));
    SetUid(group, mirror, uid.empty() ? StoredText(dataSet.Find(mirror)) : uid);
}

Bytes EncodeWithLength(const Element& group)
{
    Bytes elements;
    const Sink collect = [&elements](ByteView piece) { elements.insert(elements.end(), piece.begin(), piece.end()); };
    // A group length copied from the source is dropped by the writer, so the one put in front
    // below stays the only one.
    for (const auto& element : group.Children())
        ElementWriter(collect).Write(*element);

    Bytes bytes(std::begin(kGroupLengthHeader), std::end(kGroupLengthHeader));
    // The length leaves out the 12 bytes of its own element: 180 bytes of elements give a value of
    // 180 and a result of 192 bytes.
    AppendNumber(bytes, static_cast<uint32_t>(elements.size()));
    bytes.insert(bytes.end(), elements.begin(), elements.end());
    return bytes;
}

} // namespace

Bytes EncodeMetaGroup(const Element& dataSet, std::string_view transferSyntax)
{
    const std::unique_ptr<Element> group = Element::NewDataSet();
    CopyGivenElements(dataSet, *group);
    group->Insert(tag::MetaVersion, vr::OB).SetValue(kMetaVersion);
    MirrorUid(dataSet, tag::SopClassUid, *group, tag::MediaStorageSopClassUid);
    MirrorUid(dataSet, tag::SopInstanceUid, *group, tag::MediaStorageSopInstanceUid);
    SetUid(*group, tag::TransferSyntaxUid, transferSyntax);
    SetUid(*group, tag::ImplementationClassUid, build::kImplementationClassUid);
    return EncodeWithLength(*group);
}

} // namespace vorn::dicom
