// Marker codes (T.81, Table B.1): the byte that follows 0xFF.
#pragma once

#include <cstddef>

namespace vorn::jpeg {

enum Marker : int {
    kStuffedZero = 0x00,
    kSof0 = 0xC0,
    kSof1 = 0xC1,
    kSof2 = 0xC2,
    kSof3 = 0xC3,
    kDht = 0xC4,
    kSof15 = 0xCF,
    kRst0 = 0xD0,
    kRst7 = 0xD7,
    kSoi = 0xD8,
    kEoi = 0xD9,
    kSos = 0xDA,
    kDqt = 0xDB,
    kDnl = 0xDC,
    kDri = 0xDD,
    kApp0 = 0xE0,
    kApp1 = 0xE1,
    kApp6 = 0xE6,
    kApp14 = 0xEE,
    kApp15 = 0xEF,
    kJpg0 = 0xF0,
    kJpegLsFrame = 0xF7,
    kJpegLsParameters = 0xF8,
    kJpg13 = 0xFD,
    kCom = 0xFE,
    kMarkerPrefix = 0xFF,
    kQzrThumbnail = 0x100, // not in a stream: how a QZR thumbnail is reported to the segment procedure
};

inline constexpr int kRestartNumbers = 8;
inline constexpr std::size_t kMaxSegmentBody = 0xFFFF - 2;
inline constexpr int kMaxDimension = 0xFFFF;

constexpr bool IsRestart(int marker)
{
    return marker >= kRst0 && marker <= kRst7;
}

// The frames that the codec knows: Huffman-coded and not hierarchical.
constexpr bool IsFrame(int marker)
{
    return marker >= kSof0 && marker <= kSof3;
}

constexpr bool IsApplication(int marker)
{
    return marker >= kApp0 && marker <= kApp15;
}

// Whether a marker met inside the data is read as a segment, and whether `lookahead` asks to see a marker right after
// it: SOS is followed by its scan's data instead. EOI counts, for the data ends there; DNL, DHP and EXP do not.
constexpr bool JpegMarkerHasSegment(int marker, bool& lookahead)
{
    constexpr int kDhp = 0xDE;
    constexpr int kExp = 0xDF;
    const bool segment = (marker >= kSof0 && marker <= kSof15) || IsApplication(marker) || marker == kDqt ||
                         marker == kDri || marker == kCom || marker == kEoi || marker == kSos;
    static_assert(kDnl < kDhp && kDhp < kExp && kExp < kApp0);
    lookahead = segment && marker != kSos;
    return segment;
}

} // namespace vorn::jpeg
