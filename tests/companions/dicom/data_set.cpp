/*
 * Gives the tests their data sets and an independent view of the results: values go in through the
 * C interface, and pydicom, run as a tool, tells what a saved file holds. A refused value ends in
 * an exception, so a test never goes on with half a description. PixelDataOf and NoiseBytes supply
 * the two sides of a byte comparison.
 */
#include "tests/companions/dicom/data_set.h"

#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <random>
#include <stdexcept>

namespace vorn::test {

VDicomElement* DataSet::Set(uint32_t tag, const std::wstring& text, VDicomElement* parent)
{
    // The tag must be one that V_DicomFindTag knows, since the VR is taken straight from its
    // result.
    VDicomElement* const element = V_DicomInsertElement(*this, parent, 1, tag, V_DicomFindTag(tag)->vr, 0, 0);
    if (!V_DicomSetConvertValue(*this, element, text.c_str(), 1))
        throw std::runtime_error("a value was refused");
    return element;
}

std::optional<std::wstring> DataSet::Text(VDicomElement* element)
{
    const wchar_t* const text = V_DicomGetConvertValue(*this, element, 0, 0);
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

VDicomElement* DataSet::DescribePixels(int columns, int rows, int samples, int bits)
{
    // The high bit is one less than the bits stored, so 16 bits give 15. The last zero makes the
    // pixels unsigned.
    const std::pair<uint32_t, int> numbers[] = {{0x00280002, samples}, {kRows, rows},      {0x00280011, columns},
                                                {0x00280100, bits},    {0x00280101, bits}, {0x00280102, bits - 1},
                                                {0x00280103, 0}};
    for (const auto& [tag, number] : numbers)
        Set(tag, std::to_wstring(number));
    Set(0x00280004, samples == 1 ? L"MONOCHROME2" : L"RGB");
    if (samples > 1)
        Set(0x00280006, L"0");
    return V_DicomInsertElement(*this, nullptr, 0, kPixelData, Vr(bits > 8 ? "OW" : "OB"), 1, V_DICOM_AT_END);
}

std::string Pydicom(const Path& file, const std::string& statements)
{
    const Scratch scratch;
    WriteText(scratch / "query.py", "import pydicom, sys\nds = pydicom.dcmread(sys.argv[1])\n" + statements);
    std::string output = RunTool({kPython, "-X utf8", scratch / "query.py", file});
    if (output.ends_with('\n'))
        output.pop_back();
    return output;
}

Bytes PixelDataOf(const Path& file)
{
    // A file carries the bytes exactly, where printed output would have to be decoded again.
    Pydicom(file, "open(sys.argv[1] + '.raw', 'wb').write(ds.PixelData)");
    return ReadBytes(Path(file) += ".raw");
}

Bytes NoiseBytes(size_t size, unsigned seed)
{
    std::minstd_rand random(seed);
    Bytes bytes(size);
    // The standard fixes this generator's sequence, so a test can make the same bytes again from
    // the seed instead of keeping them.
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random() >> 8);
    return bytes;
}

} // namespace vorn::test
