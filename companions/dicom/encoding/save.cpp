#include "companions/dicom/encoding/save.h"

#include "companions/dicom/encoding/element_writer.h"
#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/encoding/meta_group.h"
#include "companions/dicom/error.h"
#include "companions/dicom/standard/transfer_syntax.h"
#include "companions/dicom/storage/replacement_file.h"
#include "companions/dicom/values/ascii.h"

#include <map>

namespace vorn::dicom {
namespace {

// Below this, copying the pixel data costs less than the padding in front of it is worth.
constexpr uint64_t kLeastInPlace = 8 << 20;

// The head room that the rest of the file leaves free is filled by a private element of its own (PS3.5 7.8), just
// before Pixel Data, where no standard element lies.
constexpr Tag kPaddingCreator = 0x7FDF0010;
constexpr Tag kPadding = 0x7FDF1000;
constexpr std::string_view kPaddingCreatorName = "VORN PADDING";
constexpr size_t kPaddingOverhead = 8 + kPaddingCreatorName.size() + 12;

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

Sink Into(Bytes& bytes)
{
    return [&bytes](ByteView piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); };
}

bool IsEncapsulated(const Element& dataSet)
{
    return syntax::IsEncapsulated(StoredText(dataSet.Find(tag::TransferSyntaxUid)));
}

// Writes the file: up to Pixel Data to `before`, Pixel Data to `pixels`, and the rest to `after`. Without `withValue`
// the pixel data's own bytes are left out, and their end goes to `after`.
void WriteParts(const Element& dataSet, const Sink& before, const Sink& pixels, const Sink& after, bool withValue)
{
    const std::string declared = StoredText(dataSet.Find(tag::TransferSyntaxUid));
    const bool encapsulated = syntax::IsEncapsulated(declared);
    const std::unique_ptr<Element> overrides = Element::NewDataSet();
    if (syntax::IsLossy(declared))
        StoreText(overrides->Insert(tag::LossyImageCompression, vr::CS), "01");

    before(Bytes(kPreambleSize));
    before(ViewOfText(kPrefix));
    before(EncodeMetaGroup(dataSet, encapsulated ? declared : syntax::kExplicitLittleEndian));

    ElementWriter beforeWriter(before);
    ElementWriter pixelWriter(pixels);
    ElementWriter afterWriter(after);
    ElementWriter* writer = &beforeWriter;
    for (const auto& [tag, element] : Body(dataSet, *overrides)) {
        if (!element->IsPixelData()) {
            writer->Write(*element);
            continue;
        }
        if (withValue) {
            pixelWriter.WritePixelData(*element, encapsulated);
        } else {
            pixelWriter.WritePixelDataStart(*element, encapsulated);
            afterWriter.WritePixelDataEnd(encapsulated);
        }
        writer = &afterWriter;
    }
}

// The spool that holds the pixel data's bytes just as the file will: from the head room on, each fragment framed by
// its item header and the padding of an odd length, and nothing after them. Null when the value was built otherwise, or
// is small.
Spool* SpoolInPlace(const Element& pixelData, bool encapsulated)
{
    std::vector<const Value*> pieces;
    if (!encapsulated)
        pieces.push_back(&pixelData.GetValue());
    for (size_t i = 1; encapsulated && i < pixelData.Children().size(); ++i)
        pieces.push_back(&pixelData.Children()[i]->GetValue());
    if (pieces.empty() || !pieces[0]->SpoolOf() || !pieces[0]->SpoolOf()->CanBecomeFile())
        return nullptr;

    Spool* const spool = pieces[0]->SpoolOf();
    uint64_t next = Spool::kHeadRoom;
    for (const Value* piece : pieces) {
        next += encapsulated ? kItemHeaderSize : 0;
        if (piece->SpoolOf() != spool || piece->OnlyExtent().offset != next || (!encapsulated && piece->Size() % 2))
            return nullptr;
        next += piece->Size() + piece->Size() % 2;
    }
    return next == spool->Size() && next >= kLeastInPlace ? spool : nullptr;
}

Bytes PaddingElements(size_t size)
{
    const std::unique_ptr<Element> padding = Element::NewDataSet();
    StoreText(padding->Insert(kPaddingCreator, vr::LO), kPaddingCreatorName);
    padding->Insert(kPadding, vr::OB).SetValue(Bytes(size - kPaddingOverhead));
    Bytes bytes;
    const Sink sink = Into(bytes);
    ElementWriter writer(sink);
    for (const auto& element : padding->Children())
        writer.Write(*element);
    return bytes;
}

// A large recording's spool becomes its file: the rest is written around the pixel data, which is not copied.
bool SaveInPlace(const Element& dataSet, const Path& path)
{
    const Element* const pixelData = dataSet.Find(tag::PixelData);
    Spool* const spool = pixelData ? SpoolInPlace(*pixelData, IsEncapsulated(dataSet)) : nullptr;
    if (!spool)
        return false;
    for (const auto& element : dataSet.Children()) {
        if (element->tag >= (kPaddingCreator & 0xFFFF0000) && element->tag < tag::PixelData)
            return false;
    }

    Bytes before;
    Bytes pixels;
    Bytes after;
    WriteParts(dataSet, Into(before), Into(pixels), Into(after), false);
    if (before.size() + kPaddingOverhead + pixels.size() > Spool::kHeadRoom)
        return false;

    Bytes head = std::move(before);
    const Bytes padding = PaddingElements(Spool::kHeadRoom - head.size() - pixels.size());
    head.insert(head.end(), padding.begin(), padding.end());
    head.insert(head.end(), pixels.begin(), pixels.end());
    // The spool may lie on another volume than the target, or the target refuse to go; the copy then has its turn,
    // and reports what still stands in the way.
    try {
        spool->BecomeFile(head, after, path);
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

void WriteDataSet(const Element& dataSet, const Sink& sink)
{
    WriteParts(dataSet, sink, sink, sink, true);
}

void Save(const Element& dataSet, const Path& path)
{
    const Element* const pixelData = dataSet.Find(tag::PixelData);
    Spool* const spool = pixelData ? pixelData->GetValue().Backing() : nullptr;
    try {
        if (!SaveInPlace(dataSet, path)) {
            ReplacementFile file(path);
            WriteDataSet(dataSet, [&file](ByteView piece) { file.Write(piece); });
            file.Commit();
        }
    } catch (...) {
        if (spool)
            spool->Keep(true);
        throw;
    }
    if (spool)
        spool->Keep(false);
}

std::optional<Path> KeptFileOf(const Element& dataSet)
{
    const Element* const pixelData = dataSet.Find(tag::PixelData);
    const Spool* const spool = pixelData ? pixelData->GetValue().Backing() : nullptr;
    return spool ? spool->KeptFile() : std::nullopt;
}

} // namespace vorn::dicom
