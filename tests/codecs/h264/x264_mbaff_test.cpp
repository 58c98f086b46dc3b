// Interlaced streams that x264 codes as MBAFF frames, judged by FFmpeg: every frame equal in every byte. x264 chooses
// frame or field coding pair by pair, by which of the two has the smaller vertical differences; footage with each
// field from another moment makes it choose both.
#include "tests/codecs/h264/decoded_as_ffmpeg.h"
#include "tests/codecs/h264/x264_interlaced.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

struct MbaffEncoding {
    const char* name;
    const char* options;
    int width;
    int height;
    int frames;
};

class H264X264Mbaff : public testing::TestWithParam<MbaffEncoding> {};

TEST_P(H264X264Mbaff, DecodesAsFfmpegDoes)
{
    const MbaffEncoding& encoding = GetParam();
    const Bytes stream = EncodeInterlaced(encoding.options, encoding.width, encoding.height, encoding.frames);
    ExpectDecodedAsFfmpegDoes(stream, encoding.frames);
}

const MbaffEncoding kMbaffEncodings[] = {
    {"IntraCavlc", "--tff --keyint 1 --no-cabac --qp 30", 352, 288, 6},
    {"IntraCabac", "--bff --keyint 1 --qp 24", 352, 288, 6},
    {"IntraSlicesConstrained", "--bff --keyint 1 --qp 20 --constrained-intra --slices 3 --deblock -2:2", 352, 288, 4},
    {"IntraCavlcCoarse", "--tff --keyint 1 --no-cabac --qp 44 --slices 3 --deblock 3:-3", 352, 288, 4},
    {"PredictedCavlc", "--tff --bframes 0 --no-cabac --qp 30 --weightp 0", 352, 288, 8},
    {"PredictedCabacRefs", "--bff --bframes 0 --qp 26 --ref 4 --weightp 0", 352, 288, 8},
    {"PredictedWeightedSlices", "--bff --bframes 0 --no-cabac --ref 4 --weightp 2 --slices 3 --constrained-intra", 352,
     288, 8},
    {"PredictedCabacWeighted", "--tff --bframes 0 --ref 3 --weightp 2 --qp 34", 352, 288, 8},
    {"SpatialDirectCavlc", "--tff --bframes 3 --b-pyramid normal --direct spatial --ref 4 --no-cabac", 352, 288, 12},
    {"TemporalDirectCavlc", "--bff --bframes 2 --direct temporal --weightp 2 --no-cabac", 352, 288, 12},
    {"SpatialDirectCabacSlices", "--bff --bframes 3 --direct spatial --ref 4 --slices 3 --constrained-intra", 352, 288,
     12},
    {"TemporalDirectCabacImplicit", "--tff --bframes 3 --b-pyramid normal --direct temporal --ref 4", 352, 288, 12},
    {"Refs16AllPartitions", "--tff --bframes 3 --b-pyramid normal --ref 16 --partitions all --qp 20", 352, 288, 12},
    {"OpenGop", "--bff --bframes 3 --open-gop --keyint 8 --no-cabac --deblock -3:3", 352, 288, 12},
    {"Interlaced1080", "--tff --bframes 2 --direct temporal --ref 3", 1920, 1080, 4},
};

INSTANTIATE_TEST_SUITE_P(Streams, H264X264Mbaff, testing::ValuesIn(kMbaffEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test
