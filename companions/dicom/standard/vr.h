// The value representations (PS3.5 6.2), and what sets them apart.
#pragma once

#include "companions/include/vorn_companions.h"

namespace vorn::dicom {

using Vr = uint16_t;

namespace vr {

inline constexpr Vr AE = V_DICOM_VR('A', 'E');
inline constexpr Vr AS = V_DICOM_VR('A', 'S');
inline constexpr Vr AT = V_DICOM_VR('A', 'T');
inline constexpr Vr CS = V_DICOM_VR('C', 'S');
inline constexpr Vr DA = V_DICOM_VR('D', 'A');
inline constexpr Vr DS = V_DICOM_VR('D', 'S');
inline constexpr Vr DT = V_DICOM_VR('D', 'T');
inline constexpr Vr FD = V_DICOM_VR('F', 'D');
inline constexpr Vr FL = V_DICOM_VR('F', 'L');
inline constexpr Vr IS = V_DICOM_VR('I', 'S');
inline constexpr Vr LO = V_DICOM_VR('L', 'O');
inline constexpr Vr LT = V_DICOM_VR('L', 'T');
inline constexpr Vr OB = V_DICOM_VR('O', 'B');
inline constexpr Vr OD = V_DICOM_VR('O', 'D');
inline constexpr Vr OF = V_DICOM_VR('O', 'F');
inline constexpr Vr OL = V_DICOM_VR('O', 'L');
inline constexpr Vr OV = V_DICOM_VR('O', 'V');
inline constexpr Vr OW = V_DICOM_VR('O', 'W');
inline constexpr Vr PN = V_DICOM_VR('P', 'N');
inline constexpr Vr SH = V_DICOM_VR('S', 'H');
inline constexpr Vr SL = V_DICOM_VR('S', 'L');
inline constexpr Vr SQ = V_DICOM_VR('S', 'Q');
inline constexpr Vr SS = V_DICOM_VR('S', 'S');
inline constexpr Vr ST = V_DICOM_VR('S', 'T');
inline constexpr Vr SV = V_DICOM_VR('S', 'V');
inline constexpr Vr TM = V_DICOM_VR('T', 'M');
inline constexpr Vr UC = V_DICOM_VR('U', 'C');
inline constexpr Vr UI = V_DICOM_VR('U', 'I');
inline constexpr Vr UL = V_DICOM_VR('U', 'L');
inline constexpr Vr UN = V_DICOM_VR('U', 'N');
inline constexpr Vr UR = V_DICOM_VR('U', 'R');
inline constexpr Vr US = V_DICOM_VR('U', 'S');
inline constexpr Vr UT = V_DICOM_VR('U', 'T');
inline constexpr Vr UV = V_DICOM_VR('U', 'V');

} // namespace vr

enum class Content : uint8_t {
    Code,     // ASCII text
    Words,    // text in the data set's character set
    Moment,   // a date, a time or both, as text
    Numeral,  // numbers as text
    Unsigned, // the remaining kinds are binary
    Signed,
    Floating,
    Tags,
    Opaque,
    Items
};

struct VrTraits {
    Vr vr;
    Content content;
    uint8_t valueSize;      // bytes of one binary value; 0 for text
    uint16_t maxCharacters; // of one text value; 0 for no limit
    bool hasLongLength;     // the explicit header has a 32-bit length

    bool IsText() const { return content <= Content::Numeral; }

    // In these a backslash is a character like any other.
    bool IsSingleText() const { return vr == vr::LT || vr == vr::ST || vr == vr::UR || vr == vr::UT; }

    uint8_t Padding() const { return IsText() && vr != vr::UI ? ' ' : 0; }

    // The size of the units whose bytes a change of endianness reverses.
    size_t WordSize() const { return content == Content::Tags ? 2 : IsText() ? 1 : valueSize; }
};

bool IsKnownVr(Vr vr);

// An unknown VR has the traits of UN.
const VrTraits& TraitsOf(Vr vr);

} // namespace vorn::dicom
