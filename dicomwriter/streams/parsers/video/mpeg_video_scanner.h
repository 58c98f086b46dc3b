// Counts the pictures of an MPEG-1 or MPEG-2 video stream and reads its first sequence header (ISO/IEC 13818-2, 6.2).
#pragma once

#include "dicomwriter/streams/parsers/video/unit_scanner.h"

#include <optional>

namespace vorn {

struct MpegSequence {
    static constexpr int kHighProfile = 1;
    static constexpr int kMainProfile = 4;
    static constexpr int kSimpleProfile = 5;
    static constexpr int kHighLevel = 4;
    static constexpr int kHigh1440Level = 6;
    static constexpr int kMainLevel = 8;
    static constexpr int kLowLevel = 10;

    int width = 0;
    int height = 0;
    int horizontalSizeValue = 0; // the sizes without the extension's high bits
    int verticalSizeValue = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int aspectNumerator = 0;
    int aspectDenominator = 0;
    int framePeriod = 0; // in units of 100 ns
    bool isPal = false;
    int bitRateValue = 0; // in units of 400 bit/s
    int vbvBufferBytes = 0;
    int constrainedParameters = 0; // 6 when the flag is set, else 4
    int profileAndLevel = 0;       // 0 for MPEG-1, as are the next two
    int profile = 0;
    int level = 0;
};

class CMpegVideoScanner : public UnitScanner {
public:
    // True once the header is there and it is known whether an extension follows it.
    bool HasSequenceHeader() const { return m_headerComplete; }

    // Nothing when the header lacks its marker bit or has a forbidden aspect code.
    std::optional<MpegSequence> ParseSequenceHeader() const;

    std::uint64_t GetPictureCount() const { return m_pictures; }
    std::uint64_t FrameCount() const override { return m_frames; }

private:
    std::size_t BeginUnit(std::uint8_t code) override;
    void ReadUnit(ByteSpan head) override;
    void CountPicture();
    void ReadExtension(ByteSpan fields);
    void PairFields(ByteSpan codingExtension);

    std::vector<std::uint8_t> m_header; // both from the byte after the code
    std::vector<std::uint8_t> m_extension;
    bool m_headerSeen = false;
    bool m_headerComplete = false;
    std::uint64_t m_pictures = 0;
    std::uint64_t m_frames = 0;
    std::optional<std::uint32_t> m_unpairedField; // its picture_structure
};

} // namespace vorn
