// The layout of QZR, the codec's own container. Its fields are little-endian.
#pragma once

#include "codecs/jpeg/core/layouts.h"

#include <string_view>

namespace vorn::jpeg::qzr {

inline constexpr std::string_view kShortMagic = "VORN";
inline constexpr std::string_view kLongMagic = "Vorn"; // the header is followed by the extension

inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kExtensionSize = 22;
inline constexpr std::size_t kShortHeaderSize = 14;
inline constexpr std::size_t kPaletteSize = 768;

// What follows the header.
inline constexpr int kPaletteFollows = 0x01;
inline constexpr int kThumbnailFollows = 0x10;

// The extension's first byte.
inline constexpr int kProgressiveScans = 0x04;
inline constexpr int kMarkersFollow = 0x08;

// Byte 21 of the header.
inline constexpr int kPlainColourCode = 0x20;

// Raw streams: the option byte, and the kinds of header. The plain kind is the length alone; the extended kind adds
// the option byte, the colour byte and the quality, and every other kind keeps those four bytes without reading them.
inline constexpr int kRawFirstField = 0x02;
inline constexpr int kRawSecondField = 0x04;
inline constexpr int kRawPlainKind = 0x10;
inline constexpr int kRawExtendedKind = 0x20;

// The colour byte holds the sampling, by set, and says whether only one field of the frame is coded.
inline constexpr std::array<int, 4> kColourFormats = {0x60, 0x00, 0x20, 0x10};
inline constexpr int kColourFormatMask = 0x70;
inline constexpr int kFieldCoded = 0x80;

constexpr bool HasColourFormat(int samplingSet)
{
    return samplingSet < static_cast<int>(kColourFormats.size());
}

constexpr int ColourByte(int samplingSet, bool fieldCoded)
{
    return (HasColourFormat(samplingSet) ? kColourFormats[samplingSet] : 0) | (fieldCoded ? kFieldCoded : 0);
}

} // namespace vorn::jpeg::qzr
