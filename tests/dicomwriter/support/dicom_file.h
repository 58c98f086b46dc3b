// A DICOM file as programs that we did not write see it.
#pragma once

#include "dicomwriter/dataset/tags.h"
#include "tests/support/checkers.h"

#include <map>

namespace vorn::test {

enum class Decoder {
    Pydicom, // native pixels
    Dcmtk,   // native and JPEG
    Gdcm,    // native, JPEG and JPEG 2000
};

class DicomFile {
public:
    // Throws when DCMTK cannot read the file.
    explicit DicomFile(Path path);

    // A top-level element's value as text, without padding; "(absent)" when there is no such element.
    std::string operator[](Tag tag) const;
    bool Has(Tag tag) const { return m_values.contains(tag); }

    // The whole of DCMTK's listing, for what lies in sequences.
    const std::string& Listing() const { return m_listing; }

    // The lines in which dciodvfy reports an error, but for those that hold one of the excused texts.
    std::vector<std::string> Errors(const std::vector<std::string>& excused = {}) const;

    // The frames as grey values or RGB, going by the file's own labels.
    std::vector<Image> Frames(Decoder decoder = Decoder::Pydicom) const;

    // The items of encapsulated Pixel Data, after the offset table.
    std::vector<Bytes> Fragments() const;

private:
    Path m_path;
    std::string m_listing;
    std::map<Tag, std::string> m_values;
};

} // namespace vorn::test
