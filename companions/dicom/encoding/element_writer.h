// Writes data elements in explicit VR little endian. Sequences and their items get undefined lengths, so nothing has to
// be measured beforehand.
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

class ElementWriter {
public:
    explicit ElementWriter(const Sink& sink) : m_sink(sink) {}

    void Write(const Element& element);

    // The image's own Pixel Data, whose form the transfer syntax decides.
    void WritePixelData(const Element& pixelData, bool encapsulated);

    // What comes before and after the bytes that the pixel data's value or fragments hold, for a file that has them
    // in place already.
    void WritePixelDataStart(const Element& pixelData, bool encapsulated);
    void WritePixelDataEnd(bool encapsulated);

private:
    void WriteSequence(const Element& sequence);
    void WritePlain(const Element& element, Vr vr);
    void WritePlainHeader(const Element& element, Vr vr);
    Vr NativePixelDataVr(const Element& pixelData) const;
    void WritePadded(const Value& value, uint8_t padding);
    void WriteHeader(Tag tag, Vr vr, uint32_t length);
    void WriteMarker(Tag tag, uint32_t length);

    const Sink& m_sink;
};

} // namespace vorn::dicom
