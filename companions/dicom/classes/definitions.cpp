// The storage classes and their modules, by the clauses of PS3.3 annex A. Conditional modules are listed when their
// condition holds for every recording.
#include "companions/dicom/classes/general_modules.h"
#include "companions/dicom/classes/modality_modules.h"

#include <array>

namespace vorn::dicom {
namespace {

using namespace modules;

// Marks a module whose presence depends on a condition in the standard. XA and XRF list the
// multi-frame and cine modules this way, whereas the video classes list the same two without a
// mark.
constexpr ModuleUse Conditional(const Module& module)
{
    return {module, V_DICOM_MODULE_CONDITIONAL};
}

// Marks a module that the standard leaves to the choice of whoever writes the object. The mark
// belongs to the use and not to the module, so general equipment can be optional for secondary
// capture and unmarked for ultrasound.
constexpr ModuleUse Optional(const Module& module)
{
    return {module, V_DICOM_MODULE_USER_OPTION};
}

// The modules of every image around those of one class.
template <class... Own>
constexpr auto Image(const Own&... own)
{
    // Naming ModuleUse as the element type lets bare modules stand beside marked ones, and the
    // array's size follows from the arguments: kSc passes four, which with the six before and the
    // one after makes 11 entries. Nothing here removes duplicates, so a class must not pass a
    // module that is already in the common part.
    return std::to_array<ModuleUse>({kPatient, kGeneralStudy, kGeneralSeries, kGeneralImage, kImagePixel, kSopCommon,
                                     own..., Optional(kPatientStudy)});
}

// A.5
constexpr auto kNm = Image(kGeneralEquipment, kMultiFrame, kNmPatientOrientation, kNmImagePixel, kNmMultiFrame,
                           kNmImage, kNmIsotope, kNmDetector, Optional(kVoiLut));

// A.7
constexpr auto kUs =
    Image(kGeneralEquipment, kMultiFrame, kCine, kUsImage, Optional(kFramePointers), Optional(kVoiLut));

// A.8.1
constexpr auto kSc = Image(kScEquipment, kScImage, Optional(kGeneralEquipment), Optional(kVoiLut));

// A.8.3 and A.8.4
constexpr auto kScGrayscale =
    Image(kScEquipment, kMultiFrame, kScGrayscaleImage, Conditional(kCine), Optional(kScImage),
          Optional(kGeneralEquipment), Optional(kFramePointers), Optional(kVoiLut));

// A.8.5
constexpr auto kScColor = Image(kScEquipment, kMultiFrame, kScColorImage, Conditional(kCine), Optional(kScImage),
                                Optional(kGeneralEquipment), Optional(kFramePointers));

// A.14
constexpr auto kXa = Image(kGeneralEquipment, kXRayImage, kXRayAcquisition, kXaPositioner, Conditional(kMultiFrame),
                           Conditional(kCine), Optional(kFramePointers), Optional(kVoiLut));

// A.16
constexpr auto kXrf = Image(kGeneralEquipment, kXRayImage, kXRayAcquisition, Conditional(kMultiFrame),
                            Conditional(kCine), Optional(kFramePointers), Optional(kVoiLut));

// A.32.5 to A.32.7
constexpr auto kVideo = Image(kGeneralEquipment, kMultiFrame, kCine, kAcquisitionContext, kVlImage);

// Each row ties a class constant to its SOP class UID, a modality code and a module list. Classes
// may share a list: the three visible light rows use kVideo and both grayscale rows use
// kScGrayscale. A new class needs a row here, and a list above it unless an existing one fits.
constexpr StorageClass kClasses[] = {
    {V_DICOM_CLASS_NM, "1.2.840.10008.5.1.4.1.1.20", "NM", kNm},
    {V_DICOM_CLASS_US_MULTI_FRAME, "1.2.840.10008.5.1.4.1.1.3.1", "US", kUs},
    {V_DICOM_CLASS_XA, "1.2.840.10008.5.1.4.1.1.12.1", "XA", kXa},
    {V_DICOM_CLASS_XRF, "1.2.840.10008.5.1.4.1.1.12.2", "RF", kXrf},
    {V_DICOM_CLASS_VL_ENDOSCOPIC, "1.2.840.10008.5.1.4.1.1.77.1.1.1", "ES", kVideo},
    {V_DICOM_CLASS_VL_MICROSCOPIC, "1.2.840.10008.5.1.4.1.1.77.1.2.1", "GM", kVideo},
    {V_DICOM_CLASS_VL_PHOTOGRAPHIC, "1.2.840.10008.5.1.4.1.1.77.1.4.1", "XC", kVideo},
    {V_DICOM_CLASS_SC_GRAYSCALE_BYTE, "1.2.840.10008.5.1.4.1.1.7.2", "", kScGrayscale},
    {V_DICOM_CLASS_SC_GRAYSCALE_WORD, "1.2.840.10008.5.1.4.1.1.7.3", "", kScGrayscale},
    {V_DICOM_CLASS_SC_TRUE_COLOR, "1.2.840.10008.5.1.4.1.1.7.4", "", kScColor},
    {V_DICOM_CLASS_DEFAULT, "1.2.840.10008.5.1.4.1.1.7", "", kSc},
};

} // namespace

// The span points at a constant table with static storage, so a caller may keep it while the
// module is loaded, and threads can read it without a lock.
std::span<const StorageClass> StorageClasses()
{
    return kClasses;
}

} // namespace vorn::dicom
