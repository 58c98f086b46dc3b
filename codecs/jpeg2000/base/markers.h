// The marker codes and the limits of the code-stream syntax (ISO/IEC 15444-1 annex A).
#pragma once

#include <cstdint>

namespace vorn::j2k {

enum J2KMarker : std::uint16_t {
    kSOC = 0xFF4F,
    kSIZ = 0xFF51,
    kCOD = 0xFF52,
    kCOC = 0xFF53,
    kTLM = 0xFF55,
    kPLM = 0xFF57,
    kPLT = 0xFF58,
    kQCD = 0xFF5C,
    kQCC = 0xFF5D,
    kRGN = 0xFF5E,
    kPOC = 0xFF5F,
    kPPM = 0xFF60,
    kPPT = 0xFF61,
    kCRG = 0xFF63,
    kCOM = 0xFF64,
    kSOT = 0xFF90,
    kSOP = 0xFF91,
    kEPH = 0xFF92,
    kSOD = 0xFF93,
    kEOC = 0xFFD9,
};

inline constexpr int kMarkerSize = 2;
inline constexpr int kSopSize = 6;
inline constexpr int kSotSize = 12;
inline constexpr int kMaxSegmentPayload = 65533;

inline constexpr int kMaxTiles = 65535;
inline constexpr int kMaxTileParts = 255;
inline constexpr int kMaxComponents = 16384;
inline constexpr int kMaxPrecision = 38;
inline constexpr int kMaxSubsampling = 255;
inline constexpr int kMaxLayers = 65535;
inline constexpr int kMaxLevels = 32;
inline constexpr int kMaxPrecinctSide = 32768;

// The flags of Scod. The two anchors are an extension.
enum J2KCodingStyle {
    kStylePrecincts = 1,
    kStyleSop = 2,
    kStyleEph = 4,
    kStyleAnchorY = 8,
    kStyleAnchorX = 16,
};

enum J2KQuantisationStyle {
    kNoQuantisation,
    kDerivedSteps,
    kExpoundedSteps,
};

enum J2KProgressionOrder {
    kLRCP,
    kRLCP,
    kRPCL,
    kPCRL,
    kCPRL,
};

// The bytes of a component index in COC, QCC, RGN and POC.
constexpr int ComponentIndexSize(int componentCount)
{
    return componentCount > 256 ? 2 : 1;
}

} // namespace vorn::j2k
