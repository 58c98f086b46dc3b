// Reads data elements in one of the three encodings of PS3.5 7, and turns their values little endian.
#pragma once

#include "companions/dicom/encoding/byte_reader.h"
#include "companions/dicom/model/element.h"

namespace vorn::dicom {

enum class Encoding {
    ImplicitLittleEndian,
    ExplicitLittleEndian,
    ExplicitBigEndian
};

class ElementReader {
public:
    ElementReader(ByteReader& input, Encoding encoding) : m_input(input), m_encoding(encoding) {}

    Tag PeekTag();

    // Reads one element, with all that it holds, into an item.
    void ReadElement(Element& item);

private:
    struct Header {
        Tag tag;
        Vr vr;
        uint32_t length;
    };

    Header ReadHeader();
    uint32_t ReadNumber(size_t size);
    template <class ReadOne>
    void ReadContents(uint32_t length, Tag delimiter, ReadOne readOne);
    void ReadSequence(Element& sequence, uint32_t length);
    void ReadPixelData(Element& item, const Header& header);
    void ReadFragment(Element& pixelData);
    void ReadValue(Element& element, uint32_t length, size_t wordSize);

    ByteReader& m_input;
    Encoding m_encoding;
};

// Whether the next element states a VR, whatever the file says about itself.
bool StatesVr(ByteReader& input);

} // namespace vorn::dicom
