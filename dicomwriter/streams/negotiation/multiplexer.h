// Learns what a stream carries from the inputs of the multiplexer that makes it.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_format.h"
#include "dicomwriter/streams/parsers/stream_kind.h"
#include "dshow/media_type.h"

#include <optional>
#include <vector>

namespace vorn {

struct MultiplexerInputs {
    bool hasMpeg2Video = false;
    std::optional<CMediaType> h264Video;
    std::vector<AudioFormat> audio; // in the order of the pins
};

// Walks up from `input`, through filters that pass the stream on. E_FAIL when it finds nothing shaped like a
// multiplexer, VFW_E_TYPE_NOT_ACCEPTED for an input that this kind of stream may not carry.
HRESULT InspectMultiplexer(IPin& input, StreamKind kind, MultiplexerInputs& inputs);

} // namespace vorn
