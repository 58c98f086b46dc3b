// The modules of particular modalities, by their clauses of PS3.3. Each has its required
// top-level attributes, and those of the others that bear on a recording.
#pragma once

#include "companions/dicom/classes/definitions.h"

namespace vorn::dicom::modules {

// C.8.4.6
inline constexpr Attribute kNmPatientOrientationAttributes[] = {
    {0x00540410, V_DICOM_TYPE_2}, // Patient Orientation Code Sequence
    {0x00540414, V_DICOM_TYPE_2}, // Patient Gantry Relationship Code Sequence
};
inline constexpr Module kNmPatientOrientation = {101, kNmPatientOrientationAttributes};

// C.8.4.7
inline constexpr Attribute kNmImagePixelAttributes[] = {
    {0x00280002, V_DICOM_TYPE_1, L"1"}, // Samples per Pixel
    {0x00280030, V_DICOM_TYPE_2},       // Pixel Spacing
};
inline constexpr Module kNmImagePixel = {102, kNmImagePixelAttributes};

// C.8.4.8
inline constexpr Attribute kNmMultiFrameAttributes[] = {
    {0x00540010, V_DICOM_TYPE_1C}, // Energy Window Vector
    {0x00540011, V_DICOM_TYPE_1},  // Number of Energy Windows
    {0x00540020, V_DICOM_TYPE_1C}, // Detector Vector
    {0x00540021, V_DICOM_TYPE_1},  // Number of Detectors
};
inline constexpr Module kNmMultiFrame = {103, kNmMultiFrameAttributes};

// C.8.4.9
inline constexpr Attribute kNmImageAttributes[] = {
    {0x00080008, V_DICOM_TYPE_1},  // Image Type
    {0x00180070, V_DICOM_TYPE_2},  // Counts Accumulated
    {0x00181242, V_DICOM_TYPE_1C}, // Actual Frame Duration
    {0x00282110, V_DICOM_TYPE_1C}, // Lossy Image Compression
};
inline constexpr Module kNmImage = {104, kNmImageAttributes};

// C.8.4.10
inline constexpr Attribute kNmIsotopeAttributes[] = {
    {0x00540012, V_DICOM_TYPE_2}, // Energy Window Information Sequence
    {0x00540016, V_DICOM_TYPE_2}, // Radiopharmaceutical Information Sequence
};
inline constexpr Module kNmIsotope = {105, kNmIsotopeAttributes};

// C.8.4.11
inline constexpr Attribute kNmDetectorAttributes[] = {
    {0x00540022, V_DICOM_TYPE_2}, // Detector Information Sequence
};
inline constexpr Module kNmDetector = {106, kNmDetectorAttributes};

// C.8.5.6
inline constexpr Attribute kUsImageAttributes[] = {
    {0x00080008, V_DICOM_TYPE_2, L"ORIGINAL\\PRIMARY"}, // Image Type
    {0x00185010, V_DICOM_TYPE_3},                       // Transducer Data
    {0x00185022, V_DICOM_TYPE_3},                       // Mechanical Index
    {0x00185050, V_DICOM_TYPE_3},                       // Depth of Scan Field
    {0x00186031, V_DICOM_TYPE_3},                       // Transducer Type
    {0x00280014, V_DICOM_TYPE_3},                       // Ultrasound Color Data Present
    {0x00282110, V_DICOM_TYPE_1C},                      // Lossy Image Compression
};
inline constexpr Module kUsImage = {107, kUsImageAttributes};

// C.8.6.1
inline constexpr Attribute kScEquipmentAttributes[] = {
    {0x00080064, V_DICOM_TYPE_1}, // Conversion Type
    {0x00181010, V_DICOM_TYPE_3}, // Secondary Capture Device ID
    {0x00181016, V_DICOM_TYPE_3}, // Secondary Capture Device Manufacturer
    {0x00181018, V_DICOM_TYPE_3}, // Secondary Capture Device Manufacturer's Model Name
    {0x00181019, V_DICOM_TYPE_3}, // Secondary Capture Device Software Versions
    {0x00181022, V_DICOM_TYPE_3}, // Video Image Format Acquired
    {0x00181023, V_DICOM_TYPE_3}, // Digital Image Format Acquired
};
inline constexpr Module kScEquipment = {108, kScEquipmentAttributes};

// C.8.6.2
inline constexpr Attribute kScImageAttributes[] = {
    {0x00181012, V_DICOM_TYPE_3}, // Date of Secondary Capture
    {0x00181014, V_DICOM_TYPE_3}, // Time of Secondary Capture
};
inline constexpr Module kScImage = {109, kScImageAttributes};

// C.8.6.3, for MONOCHROME2
inline constexpr Attribute kScGrayscaleImageAttributes[] = {
    {0x00280301, V_DICOM_TYPE_1},               // Burned In Annotation
    {0x00281052, V_DICOM_TYPE_1C, L"0"},        // Rescale Intercept
    {0x00281053, V_DICOM_TYPE_1C, L"1"},        // Rescale Slope
    {0x00281054, V_DICOM_TYPE_1C, L"US"},       // Rescale Type
    {0x20500020, V_DICOM_TYPE_1C, L"IDENTITY"}, // Presentation LUT Shape
};
inline constexpr Module kScGrayscaleImage = {110, kScGrayscaleImageAttributes};

// C.8.6.3, for colour
inline constexpr Attribute kScColorImageAttributes[] = {
    {0x00280301, V_DICOM_TYPE_1}, // Burned In Annotation
};
inline constexpr Module kScColorImage = {111, kScColorImageAttributes};

// C.8.7.1
inline constexpr Attribute kXRayImageAttributes[] = {
    {0x00080008, V_DICOM_TYPE_1, L"ORIGINAL\\PRIMARY\\SINGLE PLANE"}, // Image Type
    {0x00180022, V_DICOM_TYPE_3},                                     // Scan Options
    {0x00281040, V_DICOM_TYPE_1},                                     // Pixel Intensity Relationship
    {0x00282110, V_DICOM_TYPE_1C},                                    // Lossy Image Compression
};
inline constexpr Module kXRayImage = {112, kXRayImageAttributes};

// C.8.7.2
inline constexpr Attribute kXRayAcquisitionAttributes[] = {
    {0x00180060, V_DICOM_TYPE_2},       // KVP
    {0x00181150, V_DICOM_TYPE_2C},      // Exposure Time
    {0x00181151, V_DICOM_TYPE_2C},      // X-Ray Tube Current
    {0x00181152, V_DICOM_TYPE_2C, L""}, // Exposure
    {0x00181155, V_DICOM_TYPE_1},       // Radiation Setting
    {0x0018115A, V_DICOM_TYPE_3},       // Radiation Mode
    {0x00181164, V_DICOM_TYPE_3},       // Imager Pixel Spacing
};
inline constexpr Module kXRayAcquisition = {113, kXRayAcquisitionAttributes};

// C.8.7.5
inline constexpr Attribute kXaPositionerAttributes[] = {
    {0x00181110, V_DICOM_TYPE_3},       // Distance Source to Detector
    {0x00181111, V_DICOM_TYPE_3},       // Distance Source to Patient
    {0x00181500, V_DICOM_TYPE_2C, L""}, // Positioner Motion
    {0x00181510, V_DICOM_TYPE_2},       // Positioner Primary Angle
    {0x00181511, V_DICOM_TYPE_2},       // Positioner Secondary Angle
};
inline constexpr Module kXaPositioner = {114, kXaPositionerAttributes};

// C.8.12.1
inline constexpr Attribute kVlImageAttributes[] = {
    {0x00080008, V_DICOM_TYPE_1, L"ORIGINAL\\PRIMARY"}, // Image Type
    {0x00082218, V_DICOM_TYPE_1C},                      // Anatomic Region Sequence
    {0x00282110, V_DICOM_TYPE_2},                       // Lossy Image Compression
};
inline constexpr Module kVlImage = {115, kVlImageAttributes};

} // namespace vorn::dicom::modules
