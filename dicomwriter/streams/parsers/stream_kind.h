// The multiplexed streams that the writer stores as they come.
#pragma once

namespace vorn {

enum class StreamKind {
    Program,   // an MPEG-2 program stream, with MPEG-2 video
    Transport, // an MPEG-2 transport stream, with H.264 video
    Iso,       // an ISO media file, with H.264 video
};

} // namespace vorn
