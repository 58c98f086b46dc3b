/*
 * Checks the preamble and prefix, reads the meta group, and uses the transfer syntax found there
 * to choose how the rest is read. The steps share one ByteReader and depend on its position, so
 * they must run in this order. Afterwards the data set is brought to a single form: signs are
 * settled, and the transfer syntax is rewritten unless it is an encapsulated one. Failed checks
 * throw.
 */
#include "companions/dicom/encoding/load.h"

#include "companions/dicom/encoding/element_reader.h"
#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/error.h"
#include "companions/dicom/model/tree_walk.h"
#include "companions/dicom/standard/dictionary.h"
#include "companions/dicom/standard/transfer_syntax.h"
#include "companions/dicom/values/ascii.h"
#include "companions/dicom/values/numbers.h"

#include <algorithm>

namespace vorn::dicom {
namespace {

void SkipPreamble(ByteReader& input)
{
    constexpr size_t kSize = kPreambleSize + kPrefix.size();
    // The content of the preamble is not looked at; just the last 4 of these 132 bytes must match.
    // Testing the size first keeps a short file from reaching Take.
    Require(input.Remaining() >= kSize &&
                std::ranges::equal(input.Take(kSize).last(kPrefix.size()), ViewOfText(kPrefix)),
            V_DICOM_ERROR_MALFORMED);
}

// The group ends with its last element: its length is missing or wrong in too many files.
void ReadMetaGroup(ByteReader& input, Element& dataSet)
{
    ElementReader reader(input, Encoding::ExplicitLittleEndian);
    Require(GroupOf(reader.PeekTag()) == kMetaGroup, V_DICOM_ERROR_MALFORMED);
    while (input.Remaining() > 0 && GroupOf(reader.PeekTag()) == kMetaGroup)
        reader.ReadElement(dataSet);
}

Encoding EncodingOf(std::string_view transferSyntax, ByteReader& input)
{
    if (transferSyntax == syntax::kExplicitBigEndian)
        return Encoding::ExplicitBigEndian;
    // A declared implicit syntax is taken at its word, but a declared little endian explicit one
    // yields to an element that carries no VR. With nothing left after the meta group there is no
    // element to test.
    if (transferSyntax == syntax::kImplicitLittleEndian || (input.Remaining() > 0 && !StatesVr(input)))
        return Encoding::ImplicitLittleEndian;
    return Encoding::ExplicitLittleEndian;
}

// The implicit encoding leaves US or SS to Pixel Representation, which may come later in the file.
void SettleSigns(Element& dataSet)
{
    for (Element* element = FirstChild(dataSet); element; element = NextInTree(*element)) {
        if (IsSignedLikePixels(element->tag) && CountIn(element->FindInScope(tag::PixelRepresentation)) == 1u)
            element->vr = element->vr == vr::US ? vr::SS : element->vr;
    }
}

} // namespace

std::unique_ptr<Element> ReadDataSet(ByteReader& input)
{
    std::unique_ptr<Element> dataSet = Element::NewDataSet();
    // An empty file gives an empty data set, not an error.
    if (input.Remaining() == 0)
        return dataSet;

    SkipPreamble(input);
    ReadMetaGroup(input, *dataSet);
    const std::string transferSyntax = StoredText(dataSet->Find(tag::TransferSyntaxUid));
    Require(!syntax::IsDeflated(transferSyntax), V_DICOM_ERROR_DEFLATED);

    const Encoding encoding = EncodingOf(transferSyntax, input);
    ElementReader reader(input, encoding);
    while (input.Remaining() > 0)
        reader.ReadElement(*dataSet);

    if (encoding == Encoding::ImplicitLittleEndian)
        SettleSigns(*dataSet);
    // Encapsulated fragments stay as they were stored, so their syntax must remain on record;
    // saving goes by it to choose the form.
    if (!syntax::IsEncapsulated(transferSyntax))
        StoreText(dataSet->Insert(tag::TransferSyntaxUid, vr::UI), syntax::kExplicitLittleEndian);
    return dataSet;
}

std::unique_ptr<Element> Load(const Path& path)
{
    const File file(path, File::Mode::Read);
    ByteReader input(file.Size(), [&file](uint64_t offset, std::span<uint8_t> bytes) { file.ReadAt(offset, bytes); });
    return ReadDataSet(input);
}

} // namespace vorn::dicom
