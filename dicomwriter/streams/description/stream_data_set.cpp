/*
 * Prepares the data set that a stream is recorded into, in two steps. LoadTemplateResource fills
 * it from a template embedded in the module, passing through a temporary file. SetupStreamDataSet
 * then describes the pixels and timing and puts fresh Pixel Data in place, whose second item is
 * handed back for the stream's bytes. The size, rate and transfer syntax written here are starting
 * values that VideoConformance can replace once it has seen the stream.
 */
#include "dicomwriter/streams/description/stream_data_set.h"

#include "common/system/files.h"
#include "dicomwriter/resources/templates.h"
#include "dicomwriter/streams/description/pixel_description.h"
#include "dicomwriter/streams/description/transfer_syntaxes.h"
#include "dshow/module.h"
#include "trace/system/handles.h"

namespace vorn {
namespace {

// 0, which names no resource, for any other class.
int TemplateOf(std::int32_t dicomClass)
{
    switch (dicomClass) {
    case V_DICOM_CLASS_SC_TRUE_COLOR:
        return IDR_TEMPLATE_TRUE_COLOUR;
    case V_DICOM_CLASS_VL_ENDOSCOPIC:
        return IDR_TEMPLATE_ENDOSCOPIC;
    case V_DICOM_CLASS_VL_PHOTOGRAPHIC:
        return IDR_TEMPLATE_PHOTOGRAPHIC;
    case V_DICOM_CLASS_VL_MICROSCOPIC:
        return IDR_TEMPLATE_MICROSCOPIC;
    default:
        return 0;
    }
}

std::span<const std::uint8_t> TemplateBytes(int id)
{
    const HMODULE module = ModuleInstance();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"DICOMDATASETS");
    // The bytes belong to the loaded module and are not freed. A missing resource gives an empty
    // span.
    const void* const bytes = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    return {static_cast<const std::uint8_t*>(bytes), bytes ? SizeofResource(module, resource) : 0};
}

bool FillFile(const std::wstring& name, std::span<const std::uint8_t> bytes)
{
    // The temporary file exists already, hence OPEN_EXISTING. It is opened without sharing, so the
    // handle has to close, as it does on return, before the library can load the file.
    const UniqueHandle file(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.Get(), bytes.data(), bytes.size(), &written, nullptr) && written == bytes.size();
}

// The transfer syntaxes of streams allow no other encoding.
bool IsExplicitLittleEndian(const DataSet& dataSet)
{
    // Both bits must be set, so the masked flags are compared with the whole mask and not merely
    // with zero.
    constexpr std::uint32_t kNeeded = V_DICOM_LITTLE_ENDIAN | V_DICOM_EXPLICIT_VR;
    std::uint32_t dicomClass = 0;
    std::uint32_t flags = 0;
    dataSet.Library().V_DicomGetInfoDS(dataSet.Handle(), &dicomClass, &flags);
    return (flags & kNeeded) == kNeeded;
}

} // namespace

// The library reads data sets from files only, and keeps none open.
bool LoadTemplateResource(const DataSet& dataSet, std::int32_t dicomClass)
{
    // A class without a template gives no bytes, and then no temporary file is made.
    const std::span<const std::uint8_t> bytes = TemplateBytes(TemplateOf(dicomClass));
    const std::optional<std::wstring> name = bytes.empty() ? std::nullopt : CreateTemporaryFile(L"DICOM");
    if (!name)
        return false;
    // The result is kept until the file is deleted, so a failed write or load leaves no file
    // behind either.
    const bool loaded = FillFile(*name, bytes) && dataSet.Load(*name);
    DeleteFileW(name->c_str());
    // Required, if only empty, while no body part is named (PS3.3 C.7.3.1).
    return loaded && dataSet.Insert(tag::Laterality);
}

VDicomElement* SetupStreamDataSet(const DataSet& dataSet, StreamKind kind, int rows, int columns, double frameTime)
{
    // Program streams begin with the MPEG-2 main level syntax and all other kinds with the plain
    // H.264 one. High Bit is Bits Stored less one, so the two must change together.
    const DicomPixelDesc description{
        .samplesPerPixel = 3,
        .photometricInterpretation = L"YBR_PARTIAL_420",
        .bitsAllocated = 8,
        .bitsStored = 8,
        .highBit = 7,
        .pixelRepresentation = 0,
        .transferSyntax = kind == StreamKind::Program ? kMpeg2MainLevelSyntax : kH264Syntax,
        .planarConfiguration = 0,
        .rows = rows,
        .columns = columns,
        .frameTime = frameTime,
    };
    // The elements are created first because the two writers fill only those that exist. A failure
    // returns null with the changes made so far still in the data set.
    if (!CreateDescribedElements(dataSet, description) || !WritePixelDescription(dataSet, description) ||
        !WriteCineDescription(dataSet, description) || !IsExplicitLittleEndian(dataSet))
        return nullptr;
    dataSet.SetIfPresent(tag::BurnedInAnnotation, L"NO");
    dataSet.Remove(tag::FrameTimeVector); // a template's own, which Frame Time excludes

    // The first item is the offset table, and stays empty.
    VDicomElement* const pixelData = dataSet.ReplacePixelData(vr::OB);
    // The first AppendItem makes the offset table and the second the item that is returned. If
    // either fails, the caller gets null.
    return pixelData && dataSet.AppendItem(*pixelData, vr::OB) ? dataSet.AppendItem(*pixelData, vr::OB) : nullptr;
}

} // namespace vorn
