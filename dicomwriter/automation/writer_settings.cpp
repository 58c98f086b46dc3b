/*
 * Moves the writer's settings between memory, the registry and a stored record, and guards the
 * ranges of the values on the way in. Loading from either source goes through the same setters
 * that check a single value, so a stored number outside its range is refused with E_INVALIDARG.
 * Saving and loading a record share one function, in which the archive decides the direction.
 */
#include "dicomwriter/automation/writer_settings.h"

#include "common/registry/registry.h"
#include "common/settings/archive.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr wchar_t kMpeg2CompatibilityName[] = L"Mpeg2DicomCompatibility";

// Lossless JPEG 2000 is set as MQZR_FORMAT_JPEG2000 with the lossless factor.
constexpr std::int32_t kSettableFormats[] = {
    MQZR_FORMAT_LOSSLESS_JPEG, MQZR_FORMAT_UNCOMPRESSED, MQZR_FORMAT_VORN,     MQZR_FORMAT_JPEG444,
    MQZR_FORMAT_JPEG411,       MQZR_FORMAT_JPEG422,      MQZR_FORMAT_JPEG2000,
};

// Goes through a fixed buffer that serves both directions. copy adds no terminator, so the zeroed
// array and the limit of MAX_PATH - 1 provide it: with MAX_PATH at 260, at most 259 characters are
// followed by a zero. A failed exchange leaves the name unchanged.
HRESULT ExchangeFileName(CVXArchive& archive, const wchar_t* name, std::wstring& fileName)
{
    wchar_t buffer[MAX_PATH] = {};
    fileName.copy(buffer, MAX_PATH - 1);
    RETURN_IF_FAILED(archive.Exchange(name, buffer));
    fileName = buffer;
    return S_OK;
}

} // namespace

HRESULT WriterSettings::LoadFromRegistry()
{
    // Comes before the option, so the loaded codec settings stay even when the stored option is
    // refused.
    LoadCodecSettings(codec, true);
    const DWORD option =
        RegReadDword(HKEY_CURRENT_USER, kFilterSettingsKey, kMpeg2CompatibilityName, MPEG2DICOMCOMP_FORCE);
    return SetMpeg2Compatibility(static_cast<std::int32_t>(option));
}

HRESULT WriterSettings::CommitToRegistry() const
{
    SaveCodecSettings(&codec, 0);
    const bool written =
        RegWriteDword(HKEY_CURRENT_USER, kFilterSettingsKey, kMpeg2CompatibilityName, mpeg2Compatibility);
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT WriterSettings::SetFormat(std::int32_t format)
{
    TraceFormat("\n Put Format %d ", format);
    if (std::ranges::count(kSettableFormats, format) == 0)
        return E_INVALIDARG;
    codec.Format = format;
    SetProcessCodecFormat(format);
    return S_OK;
}

HRESULT WriterSettings::SetQFactor(std::int32_t factor)
{
    if (factor < kLowestPresetQFactor || factor > kMaxQFactor)
        return E_INVALIDARG;
    TraceFormat("\n Put put_QFactor %d ", factor);
    codec.QFactor = factor;
    return S_OK;
}

HRESULT WriterSettings::SetMpeg2Compatibility(std::int32_t option)
{
    // The check works on the plain integer, before the cast, because registry and archive values
    // may match no enumerator.
    if (option < MPEG2DICOMCOMP_FORCE || option > MPEG2DICOMCOMP_STOPGRAPH)
        return E_INVALIDARG;
    mpeg2Compatibility = static_cast<MPEG2DicomCompatibilityConstants>(option);
    return S_OK;
}

HRESULT WriterSettings::Serialize(CVXArchive& archive)
{
    // The codec values and the option are exchanged through locals, so a load cannot put unchecked
    // numbers into the settings while it is still reading.
    std::int32_t format = codec.Format;
    std::int32_t factor = codec.QFactor;
    auto flags = static_cast<std::int32_t>(codec.Flags);
    std::int32_t option = mpeg2Compatibility;

    // The key says InputFileName but holds the template's name. Changing a key would cut the link
    // to records already stored.
    RETURN_IF_FAILED(ExchangeFileName(archive, L"InputFileName", templateFileName));
    RETURN_IF_FAILED(ExchangeFileName(archive, L"OutputFileName", outputFileName));
    RETURN_IF_FAILED(archive.Exchange(L"DICOMClass", dicomClass));
    RETURN_IF_FAILED(archive.Exchange(L"Format", format));
    RETURN_IF_FAILED(archive.Exchange(L"Factor", factor));
    RETURN_IF_FAILED(archive.Exchange(L"Compress", compress));
    RETURN_IF_FAILED(archive.Exchange(L"Flags", flags));
    RETURN_IF_FAILED(archive.Exchange(kMpeg2CompatibilityName, option));
    if (!archive.IsLoading())
        return S_OK;

    // The option's result is held back until the end, so a refused option does not stop the codec
    // values from loading. A refused format or factor takes precedence over it.
    const HRESULT optionResult = SetMpeg2Compatibility(option);
    // With a lossy factor the codec values are taken even when the format is then reported as refused.
    if (IsLossyQFactor(factor) && format >= 0)
        codec = {.Format = format, .QFactor = factor, .Flags = static_cast<std::uint32_t>(flags)};
    RETURN_IF_FAILED(SetFormat(format));
    RETURN_IF_FAILED(SetQFactor(factor));
    // Needed for factors that are not lossy, where the assignment above was skipped and the flags
    // have not been taken yet.
    codec.Flags = flags;
    return optionResult;
}

void WriterSettings::ResetToDefaults()
{
    // Starts from a fresh object and carries over what must survive, so a newly added member is
    // reset unless it is copied here as well.
    WriterSettings defaults;
    defaults.codec = codec;
    defaults.compress = compress;
    *this = defaults;
}

} // namespace vorn
