// A data set as an application holds it: through the C interface alone.
#pragma once

#include "companions/include/vorn_companions.h"
#include "tests/support/files.h"

#include <memory>
#include <optional>

namespace vorn::test {

inline constexpr uint32_t kTransferSyntax = 0x00020010;
inline constexpr uint32_t kCharacterSet = 0x00080005;
inline constexpr uint32_t kSopClass = 0x00080016;
inline constexpr uint32_t kSopInstance = 0x00080018;
inline constexpr uint32_t kAnatomicRegions = 0x00082218;
inline constexpr uint32_t kCodeValue = 0x00080100;
inline constexpr uint32_t kPatientName = 0x00100010;
inline constexpr uint32_t kNumberOfFrames = 0x00280008;
inline constexpr uint32_t kRows = 0x00280010;
inline constexpr uint32_t kPixelData = 0x7FE00010;
inline constexpr uint32_t kItem = 0xFFFEE000;

inline constexpr wchar_t kJpegBaseline[] = L"1.2.840.10008.1.2.4.50";
inline constexpr wchar_t kH264[] = L"1.2.840.10008.1.2.4.102";

constexpr uint16_t Vr(const char* letters)
{
    return V_DICOM_VR(letters[0], letters[1]);
}

class DataSet {
public:
    operator VDicomDataSet*() const { return m_handle.get(); }

    uint16_t Load(const Path& file) { return V_DicomLoadDS(*this, file.wstring().c_str(), 0); }
    uint16_t Save(const Path& file) { return V_DicomSaveDS(*this, file.wstring().c_str(), V_DICOM_SAVE_AS_FILE); }

    VDicomElement* Find(uint32_t tag, VDicomElement* parent = nullptr)
    {
        return V_DicomFindFirstElement(*this, parent, tag, 0);
    }

    VDicomElement* Insert(uint32_t tag, const char* vr, VDicomElement* parent = nullptr)
    {
        return V_DicomInsertElement(*this, parent, 1, tag, Vr(vr), 0, V_DICOM_AT_END);
    }

    // Inserts the element with the dictionary's VR. Throws when the text is refused.
    VDicomElement* Set(uint32_t tag, const std::wstring& text, VDicomElement* parent = nullptr);

    std::optional<std::wstring> Text(VDicomElement* element);

    // The Image Pixel module, and empty Pixel Data.
    VDicomElement* DescribePixels(int columns, int rows, int samples, int bits = 8);

    bool Append(VDicomElement* element, std::span<const uint8_t> bytes)
    {
        return V_DicomInsertBinaryValue(*this, element, bytes.data(), V_DICOM_AT_END, bytes.size()) != 0;
    }

private:
    std::unique_ptr<VDicomDataSet, decltype(&V_DicomFreeDS)> m_handle{V_DicomCreateDS(nullptr), V_DicomFreeDS};
};

// What a line of Python prints about the file, which pydicom has read into `ds`; without the last line break.
std::string Pydicom(const Path& file, const std::string& statements);

// The value of Pixel Data as pydicom reads it.
Bytes PixelDataOf(const Path& file);

Bytes NoiseBytes(size_t size, unsigned seed = 1);

} // namespace vorn::test
