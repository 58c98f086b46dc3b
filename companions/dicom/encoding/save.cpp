#include "companions/dicom/encoding/save.h"

#include "companions/dicom/encoding/element_writer.h"
#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/encoding/meta_group.h"
#include "companions/dicom/standard/transfer_syntax.h"
#include "companions/dicom/storage/replacement_file.h"
#include "companions/dicom/values/ascii.h"

#include <map>

namespace vorn::dicom {
namespace {

// The elements to write after the meta group; those of `overrides` go in place of the data set's own.
std::map<Tag, const Element*> Body(const Element& dataSet, const Element& overrides)
{
    std::map<Tag, const Element*> body;
    for (const Element* source : {&dataSet, &overrides}) {
        for (const auto& element : source->Children()) {
            if (GroupOf(element->tag) != kMetaGroup)
                body[element->tag] = element.get();
        }
    }
    return body;
}

} // namespace

void WriteDataSet(const Element& dataSet, const Sink& sink)
{
    const std::string declared = StoredText(dataSet.Find(tag::TransferSyntaxUid));
    const bool encapsulated = syntax::IsEncapsulated(declared);
    const std::unique_ptr<Element> overrides = Element::NewDataSet();
    if (syntax::IsLossy(declared))
        StoreText(overrides->Insert(tag::LossyImageCompression, vr::CS), "01");

    sink(Bytes(kPreambleSize));
    sink(ViewOfText(kPrefix));
    sink(EncodeMetaGroup(dataSet, encapsulated ? declared : syntax::kExplicitLittleEndian));

    ElementWriter writer(sink);
    for (const auto& [tag, element] : Body(dataSet, *overrides)) {
        if (element->IsPixelData())
            writer.WritePixelData(*element, encapsulated);
        else
            writer.Write(*element);
    }
}

void Save(const Element& dataSet, const Path& path)
{
    ReplacementFile file(path);
    WriteDataSet(dataSet, [&file](ByteView piece) { file.Write(piece); });
    file.Commit();
}

} // namespace vorn::dicom
