/*
 * Parses a stream of elements into a tree by recursive descent. Each element starts with a header,
 * whose tag, VR and length choose between pixel data, a sequence and a plain value. Sequences lead
 * back to reading elements, and defined lengths confine everything nested in them through sections
 * of the shared input. Values are copied in pieces and reversed word by word if the source is big
 * endian.
 */
#include "companions/dicom/encoding/element_reader.h"

#include "companions/dicom/error.h"
#include "companions/dicom/standard/dictionary.h"

#include <algorithm>

namespace vorn::dicom {
namespace {

constexpr size_t kVrSize = 2;

void RequireWellFormed(bool condition)
{
    Require(condition, V_DICOM_ERROR_MALFORMED);
}

bool IsVrCode(ByteView letters)
{
    return std::ranges::all_of(letters, [](uint8_t letter) { return letter >= 'A' && letter <= 'Z'; });
}

// Builds the number from its most significant byte down: the little endian bytes 34 12 give
// 0x1234. Four bytes at most fit the result.
uint32_t NumberFrom(ByteView bytes, bool bigEndian)
{
    uint32_t number = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        number = number << 8 | bytes[bigEndian ? i : bytes.size() - 1 - i];
    return number;
}

// The word size must be at least 1, or the loop would not advance. Bytes after the last whole word
// keep their order: of five bytes in words of two, the fifth stays put.
Bytes Reversed(ByteView words, size_t wordSize)
{
    Bytes bytes(words.begin(), words.end());
    for (size_t end = wordSize; end <= bytes.size(); end += wordSize)
        std::reverse(bytes.data() + end - wordSize, bytes.data() + end);
    return bytes;
}

} // namespace

// Looks past the tag at the two bytes where a VR would stand, without moving the position.
bool StatesVr(ByteReader& input)
{
    return IsVrCode(input.Peek(sizeof(Tag) + kVrSize).last(kVrSize));
}

Tag ElementReader::PeekTag()
{
    const bool bigEndian = m_encoding == Encoding::ExplicitBigEndian;
    const uint32_t number = NumberFrom(m_input.Peek(sizeof(Tag)), bigEndian);
    // Little endian files store group and element as two separate 16-bit numbers. The bytes E0 7F
    // 10 00 read as 0x00107FE0, and swapping the halves gives the tag 0x7FE00010.
    return bigEndian ? number : SwapHalves(number);
}

void ElementReader::ReadElement(Element& item)
{
    const Header header = ReadHeader();
    // Items and delimiters are consumed by the sequence code, so one that turns up here is out of
    // place.
    RequireWellFormed(GroupOf(header.tag) != kDelimiterGroup);

    // Must come before the test for undefined length, which for pixel data means fragments and not
    // a sequence.
    if (header.tag == tag::PixelData) {
        ReadPixelData(item, header);
    } else if (header.vr == vr::SQ) {
        ReadSequence(item.Insert(header.tag, vr::SQ), header.length);
    } else if (header.length == V_DICOM_UNDEFINED_LENGTH) {
        // A sequence that its writer did not know as one is always in the implicit encoding (PS3.5 6.2.2).
        RequireWellFormed(header.vr == vr::UN);
        // The temporary reader shares m_input, so this one carries on right after the sequence.
        ElementReader(m_input, Encoding::ImplicitLittleEndian)
            .ReadSequence(item.Insert(header.tag, vr::SQ), header.length);
    } else {
        ReadValue(item.Insert(header.tag, header.vr), header.length, TraitsOf(header.vr).WordSize());
    }
}

ElementReader::Header ElementReader::ReadHeader()
{
    const Tag tag = PeekTag();
    m_input.Take(sizeof tag);
    // Items and delimiters have no VR even in the explicit encodings, only a four-byte length.
    if (m_encoding == Encoding::ImplicitLittleEndian || GroupOf(tag) == kDelimiterGroup)
        return {tag, ImpliedVr(tag), ReadNumber(sizeof(uint32_t))};

    // A VR of a later edition is kept as UN, whose header it shares.
    const ByteView letters = m_input.Take(kVrSize);
    RequireWellFormed(IsVrCode(letters));
    // The letters must be used before the next read, which may invalidate their view.
    const VrTraits& traits = TraitsOf(V_DICOM_VR(letters[0], letters[1]));
    // Read in either case: before a long length these two bytes are reserved, and must be skipped
    // to reach it.
    const uint32_t shortLength = ReadNumber(sizeof(uint16_t));
    return {tag, traits.vr, traits.hasLongLength ? ReadNumber(sizeof(uint32_t)) : shortLength};
}

uint32_t ElementReader::ReadNumber(size_t size)
{
    return NumberFrom(m_input.Take(size), m_encoding == Encoding::ExplicitBigEndian);
}

// Repeats `readOne` until a defined length is used up, or else until the delimiter.
template <class ReadOne>
void ElementReader::ReadContents(uint32_t length, Tag delimiter, ReadOne readOne)
{
    if (length == V_DICOM_UNDEFINED_LENGTH) {
        // If the delimiter never comes, peeking fails at the end of the input or enclosing
        // section, which ends the loop.
        while (PeekTag() != delimiter)
            readOne();
        ReadHeader();
    } else {
        // An element that claims more than the length allows fails inside the section instead of
        // running into what follows.
        const ByteReader::Section section(m_input, length);
        while (m_input.Remaining() > 0)
            readOne();
    }
}

void ElementReader::ReadSequence(Element& sequence, uint32_t length)
{
    // Some templates hold their elements directly in the sequence; these get the item that they lack.
    Element* missingItem = nullptr;
    ReadContents(length, tag::SequenceDelimiter, [&] {
        if (PeekTag() == tag::Item) {
            Element& item = sequence.InsertItem();
            ReadContents(ReadHeader().length, tag::ItemDelimiter, [&] { ReadElement(item); });
        } else {
            // All loose elements of a sequence share one item, created when the first of them
            // appears.
            missingItem = missingItem ? missingItem : &sequence.InsertItem();
            ReadElement(*missingItem);
        }
    });
}

void ElementReader::ReadPixelData(Element& item, const Header& header)
{
    if (header.length == V_DICOM_UNDEFINED_LENGTH) {
        Element& pixelData = item.Insert(tag::PixelData, vr::OB);
        return ReadContents(header.length, tag::SequenceDelimiter, [&] { ReadFragment(pixelData); });
    }
    // Anything but OB is stored as OW, while the word size below still follows the VR in the file,
    // since that governs the byte swap.
    Element& pixelData = item.Insert(tag::PixelData, header.vr == vr::OB ? vr::OB : vr::OW);
    ReadValue(pixelData, header.length, TraitsOf(header.vr).WordSize());
}

void ElementReader::ReadFragment(Element& pixelData)
{
    const Header header = ReadHeader();
    RequireWellFormed(header.tag == tag::Item && header.length != V_DICOM_UNDEFINED_LENGTH);
    // A non-empty first item is the offset table, kept as UL. An empty one stays OB like the
    // fragments after it.
    const bool holdsOffsets = pixelData.Children().empty() && header.length > 0;
    ReadValue(pixelData.InsertItem(SIZE_MAX, holdsOffsets ? vr::UL : vr::OB), header.length, 1);
}

void ElementReader::ReadValue(Element& element, uint32_t length, size_t wordSize)
{
    // Checked before the element makes room, so a false length cannot cause a huge allocation.
    m_input.Expect(length);
    element.InsertIntoValue(0, length, [&](const Sink& sink) {
        for (size_t left = length; left > 0;) {
            // Words are reversed within a piece, so kPieceSize has to be a multiple of the word
            // size.
            const ByteView piece = m_input.Take(std::min(left, kPieceSize));
            if (m_encoding == Encoding::ExplicitBigEndian)
                sink(Reversed(piece, wordSize));
            else
                sink(piece);
            left -= piece.size();
        }
    });
}

} // namespace vorn::dicom
