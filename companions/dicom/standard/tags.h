// The tags that the library itself has to understand.
#pragma once

#include <cstdint>

namespace vorn::dicom {

using Tag = uint32_t;

constexpr uint16_t GroupOf(Tag tag)
{
    return static_cast<uint16_t>(tag >> 16);
}

constexpr uint16_t ElementOf(Tag tag)
{
    return static_cast<uint16_t>(tag);
}

// A tag is encoded as its group and then its element, so as one little-endian number it has its halves exchanged.
constexpr uint32_t SwapHalves(uint32_t tag)
{
    return tag << 16 | tag >> 16;
}

inline constexpr uint16_t kMetaGroup = 0x0002;
inline constexpr uint16_t kDelimiterGroup = 0xFFFE;

namespace tag {

inline constexpr Tag MetaVersion = 0x00020001;
inline constexpr Tag MediaStorageSopClassUid = 0x00020002;
inline constexpr Tag MediaStorageSopInstanceUid = 0x00020003;
inline constexpr Tag TransferSyntaxUid = 0x00020010;
inline constexpr Tag ImplementationClassUid = 0x00020012;
inline constexpr Tag ImplementationVersionName = 0x00020013;
inline constexpr Tag SourceApplicationEntityTitle = 0x00020016;
inline constexpr Tag SpecificCharacterSet = 0x00080005;
inline constexpr Tag SopClassUid = 0x00080016;
inline constexpr Tag SopInstanceUid = 0x00080018;
inline constexpr Tag Modality = 0x00080060;
inline constexpr Tag SamplesPerPixel = 0x00280002;
inline constexpr Tag NumberOfFrames = 0x00280008;
inline constexpr Tag Rows = 0x00280010;
inline constexpr Tag Columns = 0x00280011;
inline constexpr Tag BitsAllocated = 0x00280100;
inline constexpr Tag PixelRepresentation = 0x00280103;
inline constexpr Tag LossyImageCompression = 0x00282110;
inline constexpr Tag PixelData = 0x7FE00010;
inline constexpr Tag Item = 0xFFFEE000;
inline constexpr Tag ItemDelimiter = 0xFFFEE00D;
inline constexpr Tag SequenceDelimiter = 0xFFFEE0DD;

} // namespace tag
} // namespace vorn::dicom
