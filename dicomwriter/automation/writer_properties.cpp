/*
 * Implements the property methods that the writer's interface forms share, and the data set calls
 * in which they differ. A put checks its argument, and for file names and the storage class also
 * whether the graph is streaming, before it changes the settings object; a get reads from that
 * object or asks the host. The public compression names are not stored: they are translated to and
 * from a codec format and a quality factor. Calls by name or id from script enter through Invoke,
 * which handles file name puts itself and leaves the rest to the base class.
 */
#include "dicomwriter/automation/writer_properties.h"

#include "dicomwriter/automation/file_names.h"

#include <algorithm>
#include <span>
#include <utility>

namespace vorn {
namespace {

constexpr DISPID kTemplateFileId = 1;
constexpr DISPID kOutputFileNameId = 2;

// The classes put_DefaultDICOMClass accepts while the input is not a stream. DICOMCLASS::DEFAULT
// is listed here but not in kStreamClasses, so it can be put only for frame input.
constexpr int kFrameClasses[] = {
    NM_IMAGE_STORAGE,
    US_MULTI_FRAME_IMAGE_STORAGE,
    XA_IMAGE_STORAGE,
    XRF_IMAGE_STORAGE,
    SC_MULTI_FRAME_GRAYSCALE_BYTE_IMAGE_STORAGE,
    SC_MULTI_FRAME_GRAYSCALE_WORD_IMAGE_STORAGE,
    SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE,
    DICOMCLASS::DEFAULT,
};

bool IsJpeg(std::int32_t format)
{
    return format == MQZR_FORMAT_JPEG444 || format == MQZR_FORMAT_JPEG422;
}

// Format 10 reads back as the name that put it there: a get that knew only 23 and 164 would fail right after a put of
// COMP_JPEG422 or COMP_LOSSLESSJPEG.
HRESULT GetCompression(const MQZRCodecSettings& codec, int& compression)
{
    // The factor alone separates lossy from lossless; the format only names the family.
    // MQZR_FORMAT_JPEG444 with kLosslessQFactor reads as COMP_LOSSLESSJPEG, and with another
    // factor as COMP_JPEG422. A format outside these families, such as MQZR_FORMAT_JPEG411, gives
    // E_FAIL and leaves the output untouched.
    const bool lossless = codec.QFactor == kLosslessQFactor;
    if (codec.Format == MQZR_FORMAT_UNCOMPRESSED)
        compression = COMP_UNCOMPRESSED;
    else if (IsJpeg(codec.Format))
        compression = lossless ? COMP_LOSSLESSJPEG : COMP_JPEG422;
    else if (codec.Format == MQZR_FORMAT_JPEG2000)
        compression = lossless ? COMP_LOSSLESSJPEG2000 : COMP_JPEG2000;
    else
        return E_FAIL;
    return S_OK;
}

// Sets format and factor together, since a format without its matching factor would read back as
// another compression. An unknown name leaves the codec as it was.
HRESULT SetCompression(MQZRCodecSettings& codec, int compression)
{
    const auto choose = [&](std::int32_t format, std::int32_t factor) {
        codec.Format = format;
        codec.QFactor = factor;
        return S_OK;
    };
    // A lossy factor survives a change between lossy formats. Otherwise a starting factor is
    // needed, or the new format would read back as lossless: going from COMP_LOSSLESSJPEG to
    // COMP_JPEG2000 stores kMinLossyQFactor.
    const bool keepFactor = IsLossyQFactor(codec.QFactor);

    switch (compression) {
    case COMP_UNCOMPRESSED:
        // The factor is kept although the format is uncompressed, so a quality chosen earlier is
        // still there when COMP_JPEG422 is put next.
        return choose(MQZR_FORMAT_UNCOMPRESSED, codec.QFactor);
    case COMP_JPEG422: // Despite its name: stored settings and recordings have always had 4:4:4 here.
        return choose(MQZR_FORMAT_JPEG444, keepFactor ? codec.QFactor : kDefaultJpegQFactor);
    case COMP_LOSSLESSJPEG:
        return choose(MQZR_FORMAT_JPEG444, kLosslessQFactor);
    case COMP_JPEG2000:
        return choose(MQZR_FORMAT_JPEG2000, keepFactor ? codec.QFactor : kMinLossyQFactor);
    case COMP_LOSSLESSJPEG2000:
        return choose(MQZR_FORMAT_JPEG2000, kLosslessQFactor);
    default:
        return E_INVALIDARG;
    }
}

} // namespace

// The two file names are put as LPWSTR, which OLE automation cannot make of a VARIANT: those calls are made here.
template <class Interface>
HRESULT WriterProperties<Interface>::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments,
                                            VARIANT* result, EXCEPINFO* exception, UINT* badArgument)
{
    const bool putsFileName = (id == kTemplateFileId || id == kOutputFileNameId) && (flags & DISPATCH_PROPERTYPUT);
    // Reads of the two names, other properties and calls with an unexpected iid or no arguments go
    // to the base class, which also reports their errors.
    if (!putsFileName || iid != IID_NULL || !arguments)
        return CFilterDispatchImpl<Interface>::Invoke(id, iid, locale, flags, arguments, result, exception,
                                                      badArgument);

    if (arguments->cArgs != 1)
        return DISP_E_BADPARAMCOUNT;
    Variant name;
    // Converts into a local variant and leaves the caller's argument unchanged. A number is
    // accepted too: 12 arrives as the name "12". The string need only live until the put returns,
    // because SetFileName copies it into a std::wstring.
    RETURN_IF_FAILED(VariantChangeType(&name, arguments->rgvarg, 0, VT_BSTR));
    return id == kTemplateFileId ? put_DICOMTemplateFile(name.bstrVal) : put_OutputFileName(name.bstrVal);
}

// The pointer to member selects which name is read, so both properties share this code. A null
// output gives S_FALSE here, not an error code as in the getters for class and compression.
template <class Interface>
HRESULT WriterProperties<Interface>::GetFileName(std::wstring WriterSettings::*field, BSTR* name)
{
    if (!name)
        return S_FALSE;
    return m_settings.Access([&](const WriterSettings& settings) { return StoreString(name, settings.*field); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::SetFileName(std::wstring WriterSettings::*field, const wchar_t* name)
{
    return m_settings.Change([&](WriterSettings& settings) {
        settings.*field = name ? name : L"";
        return S_OK;
    });
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_DICOMTemplateFile(BSTR* name)
{
    return GetFileName(&WriterSettings::templateFileName, name);
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_DICOMTemplateFile(LPCWSTR name)
{
    if (m_host.IsStreaming() || !TemplateNameFits(name))
        return S_FALSE;
    // An empty string clears the template without a file check and says so with its own success
    // code. A null name that has passed the test above is also stored as empty, but through
    // SetFileName.
    if (name && !*name) {
        return m_settings.Access([](WriterSettings& settings) {
            settings.templateFileName.clear();
            return VXMM_S_TEMPLATE_NOT_OPENED;
        });
    }
    const HRESULT check = name ? CheckTemplateFile(name) : S_OK;
    // Only an exact S_OK lets the name be stored. Any other result of the check, success codes
    // included, is returned to the caller and the old name stays.
    return check == S_OK ? SetFileName(&WriterSettings::templateFileName, name) : check;
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_OutputFileName(BSTR* name)
{
    return GetFileName(&WriterSettings::outputFileName, name);
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_OutputFileName(LPCWSTR name)
{
    if (m_host.IsStreaming() || !OutputNameFits(name))
        return S_FALSE;
    return SetFileName(&WriterSettings::outputFileName, name);
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_DefaultDICOMClass(int* dicomClass)
{
    if (!dicomClass)
        return E_INVALIDARG;
    return m_settings.Access(
        [&](const WriterSettings& settings) { return StoreResult(dicomClass, settings.dicomClass); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_DefaultDICOMClass(int dicomClass)
{
    // The arrays have different lengths and so different types; making the first a span gives both
    // branches a common type. The list is chosen by the input present at this call, so the same
    // class may be accepted before a reconnection and refused after it.
    const auto suitable = m_host.HasStreamInput() ? std::span<const int>(kStreamClasses) : kFrameClasses;
    if (m_host.IsStreaming() || std::ranges::count(suitable, dicomClass) == 0)
        return S_FALSE;
    return m_settings.Change([&](WriterSettings& settings) { return StoreResult(&settings.dicomClass, dicomClass); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_CompressionFormat(int* compression)
{
    return compression ? GetCompression(m_settings.Codec(), *compression) : E_POINTER;
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_CompressionFormat(int compression)
{
    return m_settings.Change([&](WriterSettings& settings) { return SetCompression(settings.codec, compression); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_CompressionQuality(int* quality)
{
    if (!quality)
        return E_POINTER;
    const MQZRCodecSettings codec = m_settings.Codec();
    // Formats other than these have no quality to report. For lossless compression the value
    // returned is kLosslessQFactor, which tells the caller more about the mode than about quality.
    const bool hasQuality = IsJpeg(codec.Format) || codec.Format == MQZR_FORMAT_JPEG2000;
    return hasQuality ? StoreResult(quality, codec.QFactor) : E_INVALIDARG;
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_CompressionQuality(int quality)
{
    // Only lossy factors are taken, so lossless has to be chosen through put_CompressionFormat.
    // The reverse is possible here: after COMP_LOSSLESSJPEG, putting a lossy quality keeps the
    // format but replaces the factor, and the compression then reads back as COMP_JPEG422.
    if (!IsLossyQFactor(quality))
        return E_INVALIDARG;
    return m_settings.Change([&](WriterSettings& settings) { return StoreResult(&settings.codec.QFactor, quality); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_MPEG2DicomCompatibilityOption(MPEG2DicomCompatibilityConstants* option)
{
    return m_settings.Access(
        [&](const WriterSettings& settings) { return StoreResult(option, settings.mpeg2Compatibility); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::put_MPEG2DicomCompatibilityOption(MPEG2DicomCompatibilityConstants option)
{
    return m_settings.Access([&](WriterSettings& settings) { return settings.SetMpeg2Compatibility(option); });
}

template <class Interface>
HRESULT WriterProperties<Interface>::ResetToDefaults()
{
    return m_settings.Access([](WriterSettings& settings) {
        settings.ResetToDefaults();
        return S_OK;
    });
}

template <class Interface>
HRESULT WriterProperties<Interface>::get_InputPinStreamingState(VARIANT_BOOL* streaming)
{
    return streaming ? StoreFlag(streaming, m_host.IsStreaming()) : E_INVALIDARG;
}

// The member definitions are in this file only, so each interface form must be instantiated here;
// a new form without its line would fail to link.
template class WriterProperties<IVXDicWrt>;
template class WriterProperties<IVXDicWrtOld3>;
template class WriterProperties<IVXDicWrtOld4>;

HRESULT CurrentProperties::get_DicomDSPtr(LONG_PTR* dataSet)
{
    return dataSet ? StoreResult(dataSet, Host().DataSetHandle()) : E_INVALIDARG;
}

HRESULT CurrentProperties::SetDicomDSPtr(LONG_PTR dataSet, LONG_PTR pixelData, int autoSave, int copy)
{
    return ComGuard([&] { return Host().HandOverDataSet(dataSet, pixelData, autoSave != 0, copy != 0); });
}

HRESULT NarrowHandleProperties::get_DicomDS(LONG* dataSet)
{
    if (!dataSet)
        return E_INVALIDARG;
    const LONG_PTR handle = Host().DataSetHandle();
    // A handle of 0x100000000 does not fit in a LONG. The caller then gets 0 with DISP_E_OVERFLOW,
    // not a truncated value that might look like a handle. Where LONG_PTR has 32 bits the test
    // always passes.
    const bool fits = std::in_range<LONG>(handle);
    *dataSet = fits ? static_cast<LONG>(handle) : 0;
    return fits ? S_OK : DISP_E_OVERFLOW;
}

HRESULT NarrowHandleProperties::SetDicomDS(LONG dataSet, LONG pixelData, int autoSave, int copy)
{
    // Widening a LONG keeps its sign, so a handle obtained from get_DicomDS comes back as the same
    // value, negative ones included. Any nonzero autoSave or copy counts as true.
    return ComGuard([&] { return Host().HandOverDataSet(dataSet, pixelData, autoSave != 0, copy != 0); });
}

} // namespace vorn
