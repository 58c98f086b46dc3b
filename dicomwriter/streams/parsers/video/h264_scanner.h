// Follows an H.264 byte stream: learns what its first sequence header says, and counts its frames.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"
#include "dicomwriter/streams/parsers/video/h264_parser.h"
#include "dicomwriter/streams/parsers/video/unit_scanner.h"

#include <map>

namespace vorn {

class H264Scanner : public UnitScanner {
public:
    // Nothing until a slice has followed a readable pair of parameter sets.
    std::optional<h264::H264StreamInfo> Description() const;

    std::uint64_t FrameCount() const override { return m_frames; }

private:
    // What a sequence parameter set decides about the start of a slice header.
    struct SliceLayout {
        int frameNumBits;
        bool hasColourPlane;
        bool mayBeField;
    };

    struct Field {
        std::uint32_t frameNum;
        bool isBottom;
    };

    std::size_t BeginUnit(std::uint8_t code) override;
    void ReadUnit(ByteSpan head) override;
    void SeekDescription(ByteSpan unit);
    void LoadPayload(ByteSpan unit);
    void ReadSequenceSet();
    void ReadPictureSet();
    void ReadSlice();
    const SliceLayout* FindLayout(std::uint32_t pictureSetId) const;
    void CountPicture(std::optional<Field> field);

    CParseH264 m_parser;
    std::vector<std::uint8_t> m_header; // the parameter sets since the last slice, while the stream is unknown

    std::vector<std::uint8_t> m_unescaped;
    h264::Bitstream m_bits;
    std::map<std::uint32_t, SliceLayout> m_layouts;         // by seq_parameter_set_id
    std::map<std::uint32_t, std::uint32_t> m_sequenceSetOf; // by pic_parameter_set_id
    std::optional<Field> m_unpairedField;
    std::uint64_t m_frames = 0;
};

} // namespace vorn
