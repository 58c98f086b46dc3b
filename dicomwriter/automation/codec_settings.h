// The compressor's settings record, the formats offered to the user, and the record's copies in the process and in
// the registry.
#pragma once

#include "VXDicWrt2.h"

#include <cstdint>

namespace vorn {

inline constexpr wchar_t kCodecSettingsKey[] = L"SOFTWARE\\Vornware, Inc.\\DShow\\Codecs\\VXDICWRT2";

// QFactor: the strength of lossy compression (for JPEG 2000, the ratio). Negative values are the presets of
// MQZR_FORMAT_VORN.
inline constexpr std::int32_t kLosslessQFactor = 0;
inline constexpr std::int32_t kMinLossyQFactor = 2;
inline constexpr std::int32_t kMaxQFactor = 255;
inline constexpr std::int32_t kDefaultJpegQFactor = 25;
inline constexpr std::int32_t kLowestPresetQFactor = -9;

constexpr bool IsLossyQFactor(std::int32_t factor)
{
    return factor >= kMinLossyQFactor && factor <= kMaxQFactor;
}

struct MQZRCodecSettings {
    std::uint32_t FOURCC = 'V' | 'O' << 8 | 'R' << 16 | 'N' << 24;
    std::int32_t Format = MQZR_FORMAT_UNCOMPRESSED;
    std::int32_t QFactor = kLosslessQFactor;
    std::uint32_t Flags = 0; // MQZRFlag bits

    bool operator==(const MQZRCodecSettings&) const = default;
};

struct CompressionFormatRow {
    const wchar_t* name;
    std::int32_t format;
    std::uint32_t pageBit;
};

inline constexpr CompressionFormatRow CompressionFormatTable[] = {
    {L"JPEG2000", MQZR_FORMAT_JPEG2000, MQZR_MASK_JPEG2000},
    {L"Lossless JPEG2000", MQZR_FORMAT_LOSSLESS_JPEG2000, MQZR_MASK_LOSSLESS_JPEG2000},
    {L"JPEG 4:4:4", MQZR_FORMAT_JPEG444, MQZR_MASK_JPEG444},
    {L"JPEG 4:2:2", MQZR_FORMAT_JPEG422, MQZR_MASK_JPEG422},
    {L"JPEG 4:1:1", MQZR_FORMAT_JPEG411, MQZR_MASK_JPEG411},
    {L"Lossless JPEG", MQZR_FORMAT_LOSSLESS_JPEG, MQZR_MASK_LOSSLESS_JPEG},
    {L"Uncompressed", MQZR_FORMAT_UNCOMPRESSED, MQZR_MASK_UNCOMPRESSED},
};

// Brings the process-wide record up to date from the codec key and copies it out. Format and QFactor are taken only
// as a valid pair; a format outside the JPEG family counts as valid only with acceptOtherFormats.
void LoadCodecSettings(MQZRCodecSettings& settings, bool acceptOtherFormats);

// Writes the record to the codec key or, without one, just the flags. MQZR_FLAG_DO_NOT_SAVE suppresses either.
void SaveCodecSettings(const MQZRCodecSettings* settings, std::uint32_t flags);

// Sets the format from which later writers of this process start when the codec key names none.
void SetProcessCodecFormat(std::int32_t format);

} // namespace vorn
