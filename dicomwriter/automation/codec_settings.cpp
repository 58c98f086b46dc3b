/*
 * Moves the codec settings between the registry and one record shared by the whole process.
 * Loading merges what the registry holds into that record and hands out a copy, so a missing or
 * refused value leaves the one from earlier in the process. Saving writes to the registry alone;
 * the shared record sees it at the next load.
 */
#include "dicomwriter/automation/codec_settings.h"

#include "common/registry/registry.h"

#include <mutex>
#include <optional>

namespace vorn {
namespace {

constexpr wchar_t kFlagsValue[] = L"Flags";
constexpr wchar_t kFormatValue[] = L"Format";
constexpr wchar_t kQFactorValue[] = L"QFactor";

// Guards processSettings, which writers on different threads may load or change.
std::mutex processSettingsMutex;
MQZRCodecSettings processSettings;

// Unlike RegReadDword, takes nothing but a REG_DWORD.
std::optional<std::int32_t> ReadCodecValue(const wchar_t* name)
{
    std::int32_t value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kCodecSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? std::optional(value) : std::nullopt;
}

void WriteCodecValue(const wchar_t* name, DWORD value)
{
    RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, name, value);
}

// For example, JPEG 4:2:2 takes 0 and 2 to 255 but refuses 1, while MQZR_FORMAT_VORN takes -9 to
// -1 and 2 to 255 but refuses 0.
bool IsValidPair(std::int32_t format, std::int32_t factor, bool acceptOtherFormats)
{
    switch (format) {
    case MQZR_FORMAT_LOSSLESS_JPEG:
        return factor == kLosslessQFactor;
    case MQZR_FORMAT_VORN:
        return (factor >= kLowestPresetQFactor && factor < 0) || IsLossyQFactor(factor);
    case MQZR_FORMAT_JPEG444:
    case MQZR_FORMAT_JPEG411:
    case MQZR_FORMAT_JPEG422:
        return factor == kLosslessQFactor || IsLossyQFactor(factor);
    default:
        return acceptOtherFormats;
    }
}

} // namespace

void LoadCodecSettings(MQZRCodecSettings& settings, bool acceptOtherFormats)
{
    // The registry is read before the lock is taken, so no other writer waits on it.
    const auto flags = ReadCodecValue(kFlagsValue);
    const auto format = ReadCodecValue(kFormatValue);
    const auto factor = ReadCodecValue(kQFactorValue);

    const std::lock_guard lock(processSettingsMutex);
    if (flags)
        processSettings.Flags = *flags;
    // Taken together or not at all, so a stored format never joins a factor left from another one.
    if (format && factor && IsValidPair(*format, *factor, acceptOtherFormats)) {
        processSettings.Format = *format;
        processSettings.QFactor = *factor;
    }
    settings = processSettings;
}

void SaveCodecSettings(const MQZRCodecSettings* settings, std::uint32_t flags)
{
    // A record's own flags replace the argument, also for the test below.
    if (settings)
        flags = settings->Flags;
    if (flags & MQZR_FLAG_DO_NOT_SAVE)
        return;
    WriteCodecValue(kFlagsValue, flags);
    if (settings) {
        WriteCodecValue(kFormatValue, settings->Format);
        WriteCodecValue(kQFactorValue, settings->QFactor);
    }
}

void SetProcessCodecFormat(std::int32_t format)
{
    const std::lock_guard lock(processSettingsMutex);
    processSettings.Format = format;
}

} // namespace vorn
