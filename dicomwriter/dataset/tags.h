// The attributes (PS3.6) and value representations that the writer touches.
#pragma once

#include "companions/include/vorn_companions.h"

namespace vorn {

using Tag = uint32_t;
using Vr = uint16_t;

namespace tag {

// The upper 16 bits are the group and the lower 16 the element, so 0x0002'0010 is (0002,0010).
// Group 0002 is the header of the file, which is in Explicit VR Little Endian whatever syntax the
// rest uses.
inline constexpr Tag FileMetaInformationVersion = 0x0002'0001;
// Has to name the same class as SopClassUid; ChooseMultiFrameClass sets the two in one loop.
inline constexpr Tag MediaStorageSopClassUid = 0x0002'0002;
inline constexpr Tag TransferSyntaxUid = 0x0002'0010;
inline constexpr Tag ImplementationClassUid = 0x0002'0012;
inline constexpr Tag ImplementationVersionName = 0x0002'0013;
inline constexpr Tag SourceApplicationEntityTitle = 0x0002'0016;
inline constexpr Tag SpecificCharacterSet = 0x0008'0005;
inline constexpr Tag SopClassUid = 0x0008'0016;
// FillMissingUids replaces this one when it still holds the UID that it filled in itself, whereas
// the UIDs of the study and the series stay once they are set.
inline constexpr Tag SopInstanceUid = 0x0008'0018;
inline constexpr Tag StudyDate = 0x0008'0020;
inline constexpr Tag StudyTime = 0x0008'0030;
inline constexpr Tag AccessionNumber = 0x0008'0050;
inline constexpr Tag Modality = 0x0008'0060;
inline constexpr Tag ConversionType = 0x0008'0064;
inline constexpr Tag ReferringPhysicianName = 0x0008'0090;
inline constexpr Tag CodeValue = 0x0008'0100;
inline constexpr Tag CodingSchemeDesignator = 0x0008'0102;
inline constexpr Tag CodingSchemeVersion = 0x0008'0103;
inline constexpr Tag CodeMeaning = 0x0008'0104;
inline constexpr Tag ContextGroupVersion = 0x0008'0106;
inline constexpr Tag StartTrim = 0x0008'2142;
inline constexpr Tag StopTrim = 0x0008'2143;
inline constexpr Tag RecommendedDisplayFrameRate = 0x0008'2144;
inline constexpr Tag PatientName = 0x0010'0010;
inline constexpr Tag PatientId = 0x0010'0020;
inline constexpr Tag PatientBirthDate = 0x0010'0030;
inline constexpr Tag PatientSex = 0x0010'0040;
inline constexpr Tag CineRate = 0x0018'0040;
inline constexpr Tag EffectiveDuration = 0x0018'0072;
inline constexpr Tag DateOfSecondaryCapture = 0x0018'1012;
inline constexpr Tag TimeOfSecondaryCapture = 0x0018'1014;
inline constexpr Tag SecondaryCaptureDeviceManufacturer = 0x0018'1016;
inline constexpr Tag SecondaryCaptureDeviceModelName = 0x0018'1018;
inline constexpr Tag SecondaryCaptureDeviceSoftwareVersions = 0x0018'1019;
inline constexpr Tag VideoImageFormatAcquired = 0x0018'1022;
// In milliseconds, so 25 frames a second give 40.
inline constexpr Tag FrameTime = 0x0018'1063;
inline constexpr Tag FrameTimeVector = 0x0018'1065;
inline constexpr Tag FrameDelay = 0x0018'1066;
inline constexpr Tag ImageTriggerDelay = 0x0018'1067;
inline constexpr Tag ActualFrameDuration = 0x0018'1242;
inline constexpr Tag PreferredPlaybackSequencing = 0x0018'1244;
inline constexpr Tag StudyInstanceUid = 0x0020'000D;
inline constexpr Tag SeriesInstanceUid = 0x0020'000E;
inline constexpr Tag StudyId = 0x0020'0010;
inline constexpr Tag SeriesNumber = 0x0020'0011;
inline constexpr Tag InstanceNumber = 0x0020'0013;
inline constexpr Tag Laterality = 0x0020'0060;
inline constexpr Tag SamplesPerPixel = 0x0028'0002;
inline constexpr Tag PhotometricInterpretation = 0x0028'0004;
// Belongs only with more than one sample per pixel, so one-sample frames go without it.
inline constexpr Tag PlanarConfiguration = 0x0028'0006;
inline constexpr Tag NumberOfFrames = 0x0028'0008;
// Its value is itself a tag: SetFrameTime stores 0x0018'1063 here, the number of FrameTime.
inline constexpr Tag FrameIncrementPointer = 0x0028'0009;
inline constexpr Tag Rows = 0x0028'0010;
inline constexpr Tag Columns = 0x0028'0011;
inline constexpr Tag BitsAllocated = 0x0028'0100;
// Counts the bits in use, while HighBit is the position of the topmost one: values in bits 4 to 15
// give 12 and 15.
inline constexpr Tag BitsStored = 0x0028'0101;
inline constexpr Tag HighBit = 0x0028'0102;
inline constexpr Tag PixelRepresentation = 0x0028'0103;
inline constexpr Tag SmallestImagePixelValue = 0x0028'0106;
inline constexpr Tag LargestImagePixelValue = 0x0028'0107;
inline constexpr Tag SmallestPixelValueInSeries = 0x0028'0108;
inline constexpr Tag LargestPixelValueInSeries = 0x0028'0109;
inline constexpr Tag BurnedInAnnotation = 0x0028'0301;
inline constexpr Tag WindowCenter = 0x0028'1050;
inline constexpr Tag WindowWidth = 0x0028'1051;
inline constexpr Tag RescaleIntercept = 0x0028'1052;
inline constexpr Tag RescaleSlope = 0x0028'1053;
inline constexpr Tag RescaleType = 0x0028'1054;
// Holds three numbers: the count of entries, the first pixel value mapped and the bits per entry,
// as in 256, 0 and 16.
inline constexpr Tag RedPaletteDescriptor = 0x0028'1101;
inline constexpr Tag GreenPaletteDescriptor = 0x0028'1102;
inline constexpr Tag BluePaletteDescriptor = 0x0028'1103;
// Removed along with the tables, since it would go on naming a palette that the data set no longer
// holds.
inline constexpr Tag PaletteUid = 0x0028'1199;
inline constexpr Tag RedPaletteData = 0x0028'1201;
inline constexpr Tag GreenPaletteData = 0x0028'1202;
inline constexpr Tag BluePaletteData = 0x0028'1203;
// The segmented tables are a packed alternative to the plain ones; SetPalette writes only the
// plain form.
inline constexpr Tag SegmentedRedPaletteData = 0x0028'1221;
inline constexpr Tag SegmentedGreenPaletteData = 0x0028'1222;
inline constexpr Tag SegmentedBluePaletteData = 0x0028'1223;
// DescribeLossyCompression either writes "01" or removes the attribute; it does not write "00".
inline constexpr Tag LossyImageCompression = 0x0028'2110;
inline constexpr Tag LossyImageCompressionRatio = 0x0028'2112;
inline constexpr Tag LossyImageCompressionMethod = 0x0028'2114;
inline constexpr Tag ChannelSourceSequence = 0x003A'0208;
inline constexpr Tag MultiplexedAudioChannels = 0x003A'0300;
inline constexpr Tag ChannelIdentificationCode = 0x003A'0301;
inline constexpr Tag ChannelMode = 0x003A'0302;
inline constexpr Tag PresentationLutShape = 0x2050'0020;
// Elements of a data set stand in ascending order of their tags, so both offset tables come before
// PixelData.
inline constexpr Tag ExtendedOffsetTable = 0x7FE0'0001;
inline constexpr Tag ExtendedOffsetTableLengths = 0x7FE0'0002;
inline constexpr Tag PixelData = 0x7FE0'0010;
// Marks an item of a sequence or a fragment of encapsulated pixel data; in a file it has a length
// but no value representation.
inline constexpr Tag Item = 0xFFFE'E000;

} // namespace tag

namespace vr {

// Plain bytes, which byte order does not affect; OW holds 16-bit words, which it does.
inline constexpr Vr OB = V_DICOM_VR('O', 'B');
inline constexpr Vr OW = V_DICOM_VR('O', 'W');
inline constexpr Vr SQ = V_DICOM_VR('S', 'Q');
inline constexpr Vr UL = V_DICOM_VR('U', 'L');
inline constexpr Vr UN = V_DICOM_VR('U', 'N');

} // namespace vr
} // namespace vorn
