// FFmpeg as the judge of a written stream: what it decodes, and what it complained of on the way.
#pragma once

#include "tests/support/files.h"

#include <string>

namespace vorn::test::h264w {

struct Judged {
    Bytes yuv;              // every frame in output order, planar 4:2:0
    std::string complaints; // empty when FFmpeg found nothing wrong in the stream
};

Judged DecodeWithFfmpeg(const Bytes& stream);

} // namespace vorn::test::h264w
