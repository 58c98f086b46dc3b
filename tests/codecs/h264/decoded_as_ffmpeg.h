// The library held to FFmpeg on a whole stream: every unit taken, the same frames in every byte.
#pragma once

#include "tests/support/files.h"

namespace vorn::test {

// Expects the library to decode `stream` as FFmpeg does, every unit taken, `frames` frames equal in every byte;
// returns FFmpeg's frames.
Bytes ExpectDecodedAsFfmpegDoes(const Bytes& stream, int frames);

} // namespace vorn::test
