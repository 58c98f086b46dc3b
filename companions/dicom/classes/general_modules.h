// The modules that the image classes have in common, by their clauses of PS3.3. Each has its required
// top-level attributes, and those of the others that bear on a recording.
#pragma once

#include "companions/dicom/classes/definitions.h"

namespace vorn::dicom::modules {

// C.7.1.1
inline constexpr Attribute kPatientAttributes[] = {
    {0x00100010, V_DICOM_TYPE_2}, // Patient's Name
    {0x00100020, V_DICOM_TYPE_2}, // Patient ID
    {0x00100021, V_DICOM_TYPE_3}, // Issuer of Patient ID
    {0x00100030, V_DICOM_TYPE_2}, // Patient's Birth Date
    {0x00100032, V_DICOM_TYPE_3}, // Patient's Birth Time
    {0x00100040, V_DICOM_TYPE_2}, // Patient's Sex
    {0x00101001, V_DICOM_TYPE_3}, // Other Patient Names
    {0x00102160, V_DICOM_TYPE_3}, // Ethnic Group
    {0x00104000, V_DICOM_TYPE_3}, // Patient Comments
    {0x00120062, V_DICOM_TYPE_3}, // Patient Identity Removed
};
inline constexpr Module kPatient = {1, kPatientAttributes};

// C.7.2.1
inline constexpr Attribute kGeneralStudyAttributes[] = {
    {0x00080020, V_DICOM_TYPE_2}, // Study Date
    {0x00080030, V_DICOM_TYPE_2}, // Study Time
    {0x00080050, V_DICOM_TYPE_2}, // Accession Number
    {0x00080090, V_DICOM_TYPE_2}, // Referring Physician's Name
    {0x00081030, V_DICOM_TYPE_3}, // Study Description
    {0x00081048, V_DICOM_TYPE_3}, // Physician(s) of Record
    {0x00081060, V_DICOM_TYPE_3}, // Name of Physician(s) Reading Study
    {0x0020000D, V_DICOM_TYPE_1}, // Study Instance UID
    {0x00200010, V_DICOM_TYPE_2}, // Study ID
};
inline constexpr Module kGeneralStudy = {2, kGeneralStudyAttributes};

// C.7.2.2
inline constexpr Attribute kPatientStudyAttributes[] = {
    {0x00081080, V_DICOM_TYPE_3}, // Admitting Diagnoses Description
    {0x00101010, V_DICOM_TYPE_3}, // Patient's Age
    {0x00101020, V_DICOM_TYPE_3}, // Patient's Size
    {0x00101030, V_DICOM_TYPE_3}, // Patient's Weight
    {0x00102180, V_DICOM_TYPE_3}, // Occupation
    {0x001021B0, V_DICOM_TYPE_3}, // Additional Patient History
};
inline constexpr Module kPatientStudy = {3, kPatientStudyAttributes};

// C.7.3.1
inline constexpr Attribute kGeneralSeriesAttributes[] = {
    {0x00080021, V_DICOM_TYPE_3},       // Series Date
    {0x00080031, V_DICOM_TYPE_3},       // Series Time
    {0x00080060, V_DICOM_TYPE_1},       // Modality
    {0x0008103E, V_DICOM_TYPE_3},       // Series Description
    {0x00081050, V_DICOM_TYPE_3},       // Performing Physician's Name
    {0x00081070, V_DICOM_TYPE_3},       // Operators' Name
    {0x00180015, V_DICOM_TYPE_3},       // Body Part Examined
    {0x00181030, V_DICOM_TYPE_3},       // Protocol Name
    {0x00185100, V_DICOM_TYPE_2C},      // Patient Position
    {0x0020000E, V_DICOM_TYPE_1},       // Series Instance UID
    {0x00200011, V_DICOM_TYPE_2},       // Series Number
    {0x00200060, V_DICOM_TYPE_2C, L""}, // Laterality
};
inline constexpr Module kGeneralSeries = {4, kGeneralSeriesAttributes};

// C.7.5.1
inline constexpr Attribute kGeneralEquipmentAttributes[] = {
    {0x00080070, V_DICOM_TYPE_2},  // Manufacturer
    {0x00080080, V_DICOM_TYPE_3},  // Institution Name
    {0x00080081, V_DICOM_TYPE_3},  // Institution Address
    {0x00081010, V_DICOM_TYPE_3},  // Station Name
    {0x00081040, V_DICOM_TYPE_3},  // Institutional Department Name
    {0x00081090, V_DICOM_TYPE_3},  // Manufacturer's Model Name
    {0x00181000, V_DICOM_TYPE_3},  // Device Serial Number
    {0x00181020, V_DICOM_TYPE_3},  // Software Versions
    {0x00280120, V_DICOM_TYPE_1C}, // Pixel Padding Value
};
inline constexpr Module kGeneralEquipment = {5, kGeneralEquipmentAttributes};

// C.7.6.1
inline constexpr Attribute kGeneralImageAttributes[] = {
    {0x00080008, V_DICOM_TYPE_3},       // Image Type
    {0x00080022, V_DICOM_TYPE_3},       // Acquisition Date
    {0x00080023, V_DICOM_TYPE_2C},      // Content Date
    {0x00080032, V_DICOM_TYPE_3},       // Acquisition Time
    {0x00080033, V_DICOM_TYPE_2C},      // Content Time
    {0x00200012, V_DICOM_TYPE_3},       // Acquisition Number
    {0x00200013, V_DICOM_TYPE_2},       // Instance Number
    {0x00200020, V_DICOM_TYPE_2C, L""}, // Patient Orientation
    {0x00204000, V_DICOM_TYPE_3},       // Image Comments
    {0x00280301, V_DICOM_TYPE_3},       // Burned In Annotation
    {0x00280302, V_DICOM_TYPE_3},       // Recognizable Visual Features
    {0x00282110, V_DICOM_TYPE_3},       // Lossy Image Compression
    {0x00282112, V_DICOM_TYPE_3},       // Lossy Image Compression Ratio
    {0x00282114, V_DICOM_TYPE_3},       // Lossy Image Compression Method
};
inline constexpr Module kGeneralImage = {6, kGeneralImageAttributes};

// C.7.6.3
inline constexpr Attribute kImagePixelAttributes[] = {
    {0x00280002, V_DICOM_TYPE_1},       // Samples per Pixel
    {0x00280004, V_DICOM_TYPE_1},       // Photometric Interpretation
    {0x00280006, V_DICOM_TYPE_1C},      // Planar Configuration
    {0x00280010, V_DICOM_TYPE_1},       // Rows
    {0x00280011, V_DICOM_TYPE_1},       // Columns
    {0x00280034, V_DICOM_TYPE_1C},      // Pixel Aspect Ratio
    {0x00280100, V_DICOM_TYPE_1},       // Bits Allocated
    {0x00280101, V_DICOM_TYPE_1},       // Bits Stored
    {0x00280102, V_DICOM_TYPE_1},       // High Bit
    {0x00280103, V_DICOM_TYPE_1},       // Pixel Representation
    {0x00280106, V_DICOM_TYPE_3},       // Smallest Image Pixel Value
    {0x00280107, V_DICOM_TYPE_3},       // Largest Image Pixel Value
    {0x00281101, V_DICOM_TYPE_1C},      // Red Palette Color Lookup Table Descriptor
    {0x00281102, V_DICOM_TYPE_1C},      // Green Palette Color Lookup Table Descriptor
    {0x00281103, V_DICOM_TYPE_1C},      // Blue Palette Color Lookup Table Descriptor
    {0x00281201, V_DICOM_TYPE_1C},      // Red Palette Color Lookup Table Data
    {0x00281202, V_DICOM_TYPE_1C},      // Green Palette Color Lookup Table Data
    {0x00281203, V_DICOM_TYPE_1C},      // Blue Palette Color Lookup Table Data
    {0x7FE00010, V_DICOM_TYPE_1C, L""}, // Pixel Data
};
inline constexpr Module kImagePixel = {7, kImagePixelAttributes};

// C.7.6.5
inline constexpr Attribute kCineAttributes[] = {
    {0x00082142, V_DICOM_TYPE_3},       // Start Trim
    {0x00082143, V_DICOM_TYPE_3},       // Stop Trim
    {0x00082144, V_DICOM_TYPE_3},       // Recommended Display Frame Rate
    {0x00180040, V_DICOM_TYPE_3},       // Cine Rate
    {0x00180072, V_DICOM_TYPE_3},       // Effective Duration
    {0x00181063, V_DICOM_TYPE_1C, L""}, // Frame Time
    {0x00181065, V_DICOM_TYPE_1C},      // Frame Time Vector
    {0x00181066, V_DICOM_TYPE_3},       // Frame Delay
    {0x00181067, V_DICOM_TYPE_3},       // Image Trigger Delay
    {0x00181242, V_DICOM_TYPE_3},       // Actual Frame Duration
    {0x00181244, V_DICOM_TYPE_3},       // Preferred Playback Sequencing
    {0x003A0300, V_DICOM_TYPE_2C},      // Multiplexed Audio Channels Description Code Sequence
};
inline constexpr Module kCine = {8, kCineAttributes};

// C.7.6.6
inline constexpr Attribute kMultiFrameAttributes[] = {
    {0x00280008, V_DICOM_TYPE_1}, // Number of Frames
    {0x00280009, V_DICOM_TYPE_1}, // Frame Increment Pointer
};
inline constexpr Module kMultiFrame = {9, kMultiFrameAttributes};

// C.7.6.9
inline constexpr Attribute kFramePointersAttributes[] = {
    {0x00286010, V_DICOM_TYPE_3}, // Representative Frame Number
    {0x00286020, V_DICOM_TYPE_3}, // Frame Numbers of Interest (FOI)
    {0x00286022, V_DICOM_TYPE_3}, // Frame of Interest Description
};
inline constexpr Module kFramePointers = {10, kFramePointersAttributes};

// C.7.6.14
inline constexpr Attribute kAcquisitionContextAttributes[] = {
    {0x00400555, V_DICOM_TYPE_2}, // Acquisition Context Sequence
    {0x00400556, V_DICOM_TYPE_3}, // Acquisition Context Description
};
inline constexpr Module kAcquisitionContext = {11, kAcquisitionContextAttributes};

// C.11.2
inline constexpr Attribute kVoiLutAttributes[] = {
    {0x00281050, V_DICOM_TYPE_1C}, // Window Center
    {0x00281051, V_DICOM_TYPE_1C}, // Window Width
    {0x00283010, V_DICOM_TYPE_1C}, // VOI LUT Sequence
};
inline constexpr Module kVoiLut = {12, kVoiLutAttributes};

// C.12.1
inline constexpr Attribute kSopCommonAttributes[] = {
    {0x00080005, V_DICOM_TYPE_1C, L"ISO_IR 192"}, // Specific Character Set
    {0x00080012, V_DICOM_TYPE_3},                 // Instance Creation Date
    {0x00080013, V_DICOM_TYPE_3},                 // Instance Creation Time
    {0x00080014, V_DICOM_TYPE_3},                 // Instance Creator UID
    {0x00080016, V_DICOM_TYPE_1},                 // SOP Class UID
    {0x00080018, V_DICOM_TYPE_1},                 // SOP Instance UID
    {0x00080201, V_DICOM_TYPE_3},                 // Timezone Offset From UTC
};
inline constexpr Module kSopCommon = {13, kSopCommonAttributes};

} // namespace vorn::dicom::modules
