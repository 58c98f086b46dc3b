// The H.264 parameter sets that a media type carries in its format block, brought into start-code form.
#pragma once

#include "dicomwriter/streams/parsers/video/avc_record.h"
#include "trace/system/hresult.h"

namespace vorn {

enum class VideoFormatType {
    Other,
    VideoInfo,
    VideoInfo2,
    Mpeg2Video,
};

class CH264SequenceHeader {
public:
    static constexpr HRESULT kNoStartCode = 0x00040103; // VFW_S_NO_MORE_ITEMS

    // A block without a usable header is no failure: the profile then stays 0.
    HRESULT GetSequenceHeaderFromMediaType(VideoFormatType formatType, ByteSpan block);
    HRESULT GetSequenceHeader(ByteSpan bytes, bool lengthPrefixed, bool isV264);
    bool EnsureBuffer(std::size_t size);

    ByteSpan Header() const { return m_header; }
    std::uint8_t Profile() const { return m_profile; }
    int NalLengthSize() const { return m_nalLengthSize; }

    // A SequenceHeaderKind; a "V264" header in start-code form names its own, in its last byte.
    int Kind() const { return m_kind; }

private:
    HRESULT CopyHeader(ByteSpan bytes, bool isV264);

    std::vector<std::uint8_t> m_header;
    std::uint8_t m_profile = 0;
    int m_kind = kUnknownHeader;
    int m_nalLengthSize = 4;
};

} // namespace vorn
