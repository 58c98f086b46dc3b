// The coding parameters, named after the marker fields of ISO/IEC 15444-1. A pair is (vertical, horizontal).
#pragma once

#include <string_view>

namespace vorn::j2k {

// In the order in which their segments stand in a header.
enum class J2KKind {
    SIZ,
    COD,
    QCD,
    RGN,
    POC,
    ORG, // how a tile is laid out in the stream; has no segment
    CRG,
    TLM,
};

enum J2KAttributeFlags {
    kManyRecords = 1,   // one to a component, resolution, band, progression or tile-part
    kLastRepeats = 2,   // the last record stands for those beyond it
    kAllComponents = 4, // cannot differ between components
};

// The pattern has a token for each field of a record: N is a natural number, Z an integer or a boolean, X a real
// number, "(a=0,b=1)" an enumeration and "[a=1|b=2]" a set of flags.
struct J2KAttributeSpec {
    J2KKind kind;
    std::string_view name;
    int flags;
    std::string_view pattern;
};

enum J2KProfile {
    kProfile0,
    kProfile1,
    kUnrestricted,
    kLeftProfile, // declared as 0 or 1, but not kept to
};

enum J2KTilePartSplit {
    kSplitByResolution = 1,
    kSplitByLayer = 2,
    kSplitByComponent = 4,
};

// The fields of an LPOC_O record.
enum J2KProgressionField {
    kRSpoc,
    kCSpoc,
    kLYEpoc,
    kREpoc,
    kCEpoc,
    kPpoc,
    kProgressionFields,
};

namespace attr {

using enum J2KKind;
inline constexpr int kRepeating = kManyRecords | kLastRepeats;

inline constexpr J2KAttributeSpec Rsiz{SIZ, "Rsiz", 0, "N"}; // a J2KProfile
inline constexpr J2KAttributeSpec XYsiz{SIZ, "XYsiz", 0, "NN"};
inline constexpr J2KAttributeSpec XYOsiz{SIZ, "XYOsiz", 0, "NN"};
inline constexpr J2KAttributeSpec XYTsiz{SIZ, "XYTsiz", 0, "NN"};
inline constexpr J2KAttributeSpec XYTOsiz{SIZ, "XYTOsiz", 0, "NN"};
inline constexpr J2KAttributeSpec Csiz{SIZ, "Csiz", 0, "N"};
inline constexpr J2KAttributeSpec Ssiz_signe{SIZ, "Ssiz_signe", kRepeating, "Z"};
inline constexpr J2KAttributeSpec Ssiz_value{SIZ, "Ssiz_value", kRepeating, "N"};
inline constexpr J2KAttributeSpec XYRsiz{SIZ, "XYRsiz", kRepeating, "NN"};
inline constexpr J2KAttributeSpec Canvas{SIZ, "Canvas", kRepeating, "NN"}; // the size of each component

inline constexpr J2KAttributeSpec SGcod_ColorTrans{COD, "SGcod_ColorTrans", kAllComponents, "Z"};
inline constexpr J2KAttributeSpec SGcod_Layers{COD, "SGcod_Layers", kAllComponents, "N"};
inline constexpr J2KAttributeSpec Scod_SOP{COD, "Scod_SOP", kAllComponents, "Z"};
inline constexpr J2KAttributeSpec Scod_EPH{COD, "Scod_EPH", kAllComponents, "Z"};
inline constexpr J2KAttributeSpec SGcod_Porder{COD, "SGcod_Porder", kAllComponents, "N"};
inline constexpr J2KAttributeSpec Scod_ALB{COD, "Scod_ALB", kAllComponents, "ZZ"}; // anchor of precincts and blocks
inline constexpr J2KAttributeSpec SPcod_DecompLevels{COD, "SPcod_DecompLevels", 0, "N"};
inline constexpr J2KAttributeSpec Srev{COD, "Srev", 0, "Z"};
inline constexpr J2KAttributeSpec SPcod_Wavelet{COD, "SPcod_Wavelet", 0, "N"};
inline constexpr J2KAttributeSpec Scod_Precincts{COD, "Scod_Precincts", 0, "Z"};
inline constexpr J2KAttributeSpec SPcod_Precincts{COD, "SPcod_Precincts", kRepeating, "NN"}; // top resolution first
inline constexpr J2KAttributeSpec SPcod_XYBlock{COD, "SPcod_XYBlock", 0, "NN"};
inline constexpr J2KAttributeSpec SPcod_ACModes{COD, "SPcod_ACModes", 0, "[SS1=1|SS2=2|SS4=4|SS8=8|SS16=16|SS32=32]"};

// Bands count from the lowest resolution: LL, then HL, LH and HH of each level.
inline constexpr J2KAttributeSpec Sqcd_G{QCD, "Sqcd_G", 0, "N"};            // guard bits
inline constexpr J2KAttributeSpec Sqcd_D{QCD, "Sqcd_D", 0, "Z"};            // the LL step gives all others
inline constexpr J2KAttributeSpec Sqcd_SS{QCD, "Sqcd_SS", 0, "X"};          // a base step to derive the steps from
inline constexpr J2KAttributeSpec Sqcd_S{QCD, "Sqcd_S", kManyRecords, "X"}; // steps, relative to the nominal range
inline constexpr J2KAttributeSpec Sqcd_R{QCD, "Sqcd_R", kManyRecords, "N"}; // exponents of reversible coding

inline constexpr J2KAttributeSpec Srgn_Shift{RGN, "Srgn_Shift", 0, "N"};
inline constexpr J2KAttributeSpec Srgn_V{RGN, "Srgn_V", 0, "N"}; // the deepest level that takes the region
inline constexpr J2KAttributeSpec Srgn_H{RGN, "Srgn_H", 0, "X"}; // its weight

inline constexpr J2KAttributeSpec LPOC_O{POC, "LPOC_O", kManyRecords, "NNNNNN"};

inline constexpr J2KAttributeSpec Ltwx{ORG, "Ltwx", kAllComponents, "N"};   // J2KTilePartSplit flags
inline constexpr J2KAttributeSpec Lzwlt{ORG, "Lzwlt", kAllComponents, "Z"}; // write PLT segments

inline constexpr J2KAttributeSpec SRG_O{CRG, "SRG_O", kRepeating, "XX"};

inline constexpr J2KAttributeSpec TLM_Index{TLM, "TLM_Index", 0, "N"};
inline constexpr J2KAttributeSpec TLM_NumOfTileParts{TLM, "TLM_NumOfTileParts", 0, "N"};
inline constexpr J2KAttributeSpec TLM_ST_Size{TLM, "TLM_ST_Size", 0, "N"}; // bytes of a tile index
inline constexpr J2KAttributeSpec TLM_SP_Size{TLM, "TLM_SP_Size", 0, "N"}; // 0: 16-bit lengths, 1: 32-bit lengths
inline constexpr J2KAttributeSpec TLM_TileIndex{TLM, "TLM_TileIndex", kManyRecords, "N"};
inline constexpr J2KAttributeSpec TLM_TilePartSize{TLM, "TLM_TilePartSize", kManyRecords, "N"};
inline constexpr J2KAttributeSpec TLM_FilePosition{TLM, "TLM_FilePosition", 0, "N"}; // of the first entry

} // namespace attr
} // namespace vorn::j2k
