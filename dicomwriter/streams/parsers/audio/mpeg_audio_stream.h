// Finds the first MPEG audio frame in a buffer that is known to hold MPEG audio.
#pragma once

#include "dicomwriter/streams/parsers/audio/mpeg_audio_header.h"

#include <exception>
#include <string>

namespace vorn {

class CMPAException : public std::exception {
public:
    enum Code {
        kCannotOpen,
        kCannotSeek,
        kCannotRead,
        kEndOfBuffer,
        kNoVbrHeader,
        kIncompleteVbrHeader,
        kNoFrameInTolerance,
        kNoFrame,
    };

    explicit CMPAException(Code code, std::wstring source = {}, std::wstring function = {},
                           bool withSystemError = false);

    Code GetCode() const { return m_code; }
    const char* what() const noexcept override;
    std::wstring Describe() const;
    void ShowError() const;

private:
    Code m_code;
    std::wstring m_source;
    std::wstring m_function;
    std::string m_systemError;
};

// Both constructors throw CMPAException when they find no frame.
class CMpegAudioFrame {
public:
    // A subsequent frame is looked for within three bytes of `offset`. Any other is searched from there on, or
    // backwards, and has to be confirmed by a subsequent one.
    CMpegAudioFrame(ByteSpan stream, std::ptrdiff_t offset, bool subsequent, bool reverse);

    const CMpegAudioHeader& Header() const { return m_header; }
    std::ptrdiff_t Offset() const { return m_offset; }
    std::ptrdiff_t DistanceToNext() const { return m_distanceToNext; }

private:
    void TakeNear(ByteSpan stream, std::ptrdiff_t expected);
    void Search(ByteSpan stream, std::ptrdiff_t start, int step);

    CMpegAudioHeader m_header{};
    std::ptrdiff_t m_offset = 0;
    std::ptrdiff_t m_distanceToNext = 0;
};

class CMpegAudioStream {
public:
    explicit CMpegAudioStream(ByteSpan bytes) : m_firstFrame(bytes, 0, false, false) {}

    const CMpegAudioFrame& FirstFrame() const { return m_firstFrame; }
    int BytesPerSecond() const { return m_firstFrame.Header().bitrate / 8; }

private:
    CMpegAudioFrame m_firstFrame;
};

} // namespace vorn
