/*
 * Turns elements into bytes and hands them to the sink piece by piece: header, value, then
 * padding. Write picks the form from the element itself and is called again for what lies inside
 * sequences, while WritePixelData takes the form from its caller. A caller that has the pixel
 * bytes elsewhere puts WritePixelDataStart and WritePixelDataEnd around them, with the same flag
 * for both. The writer holds nothing but a reference to the sink, which must outlive it.
 */
#include "companions/dicom/encoding/element_writer.h"

#include "companions/dicom/encoding/file_format.h"
#include "companions/dicom/encoding/offset_table.h"
#include "companions/dicom/error.h"
#include "companions/dicom/values/numbers.h"

namespace vorn::dicom {
namespace {

uint32_t EvenSize(const Value& value)
{
    return value.Size() + value.Size() % 2;
}

// Group lengths are retired (PS3.5 7.2), and those of a template would no longer be right.
bool IsGroupLength(const Element& element)
{
    return ElementOf(element.tag) == 0;
}

} // namespace

void ElementWriter::Write(const Element& element)
{
    if (IsGroupLength(element))
        return;
    if (element.IsSequence())
        WriteSequence(element);
    else if (element.IsPixelData())
        WritePixelData(element, element.GetValue().IsEmpty() && !element.Children().empty());
    else
        WritePlain(element, element.vr);
}

void ElementWriter::WritePixelData(const Element& pixelData, bool encapsulated)
{
    WritePixelDataStart(pixelData, encapsulated);
    if (!encapsulated) {
        WritePadded(pixelData.GetValue(), 0);
        return;
    }
    const Element::List& items = pixelData.Children();
    // Item 0 holds the offset table, which WritePixelDataStart has already written, so the
    // fragments begin at 1.
    for (size_t i = 1; i < items.size(); ++i) {
        WriteMarker(tag::Item, EvenSize(items[i]->GetValue()));
        WritePadded(items[i]->GetValue(), 0);
    }
    WritePixelDataEnd(encapsulated);
}

void ElementWriter::WritePixelDataStart(const Element& pixelData, bool encapsulated)
{
    // Either form would leave out what is stored in the other. An offset table alone is nothing to lose.
    Require(encapsulated ? pixelData.GetValue().IsEmpty() : pixelData.Children().size() <= 1, V_DICOM_ERROR_PIXEL_DATA);
    if (!encapsulated)
        return WritePlainHeader(pixelData, NativePixelDataVr(pixelData));
    WriteHeader(tag::PixelData, vr::OB, V_DICOM_UNDEFINED_LENGTH);
    const Bytes offsetTable = OffsetTableOf(pixelData);
    WriteMarker(tag::Item, offsetTable.size());
    m_sink(offsetTable);
}

void ElementWriter::WritePixelDataEnd(bool encapsulated)
{
    if (encapsulated)
        WriteMarker(tag::SequenceDelimiter, 0);
}

Vr ElementWriter::NativePixelDataVr(const Element& pixelData) const
{
    // A missing Bits Allocated compares as not greater than 8 and keeps the element's own VR; 16
    // gives OW. Looking in the parent lets an image nested in an item go by that item's depth.
    return CountIn(pixelData.Parent()->Find(tag::BitsAllocated)) > 8u ? vr::OW : pixelData.vr;
}

void ElementWriter::WriteSequence(const Element& sequence)
{
    WriteHeader(sequence.tag, vr::SQ, V_DICOM_UNDEFINED_LENGTH);
    for (const auto& item : sequence.Children()) {
        WriteMarker(tag::Item, V_DICOM_UNDEFINED_LENGTH);
        for (const auto& element : item->Children())
            Write(*element);
        WriteMarker(tag::ItemDelimiter, 0);
    }
    WriteMarker(tag::SequenceDelimiter, 0);
}

void ElementWriter::WritePlain(const Element& element, Vr vr)
{
    WritePlainHeader(element, vr);
    WritePadded(element.GetValue(), TraitsOf(vr).Padding());
}

void ElementWriter::WritePlainHeader(const Element& element, Vr vr)
{
    // A value too long for the 16-bit length of its VR goes as UN (PS3.5 6.2.2).
    const uint32_t length = EvenSize(element.GetValue());
    // The length tested is the padded one: 65535 bytes become 65536, which no longer fits 16 bits
    // and goes as UN.
    WriteHeader(element.tag, TraitsOf(vr).hasLongLength || length <= UINT16_MAX ? vr : vr::UN, length);
}

void ElementWriter::WritePadded(const Value& value, uint8_t padding)
{
    value.Read(m_sink);
    if (value.Size() % 2 != 0)
        m_sink({&padding, 1});
}

void ElementWriter::WriteHeader(Tag tag, Vr vr, uint32_t length)
{
    Bytes header;
    // The group has to come first in the stream: 0x7FE00010 goes out as E0 7F 10 00.
    AppendNumber(header, SwapHalves(tag));
    AppendNumber(header, static_cast<uint8_t>(vr >> 8));
    AppendNumber(header, static_cast<uint8_t>(vr));
    if (TraitsOf(vr).hasLongLength) {
        AppendNumber(header, uint16_t{0});
        AppendNumber(header, length);
    } else {
        // WritePlainHeader has already moved longer values to UN, so the cast loses nothing.
        AppendNumber(header, static_cast<uint16_t>(length));
    }
    m_sink(header);
}

void ElementWriter::WriteMarker(Tag tag, uint32_t length)
{
    m_sink(ItemMarker(tag, length));
}

} // namespace vorn::dicom
