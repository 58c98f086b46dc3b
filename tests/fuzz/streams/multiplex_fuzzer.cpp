// Built once for each kind of stream.
#include "dicomwriter/streams/parsers/stream_survey.h"
#include "pieces.h"

#include <tuple>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An absent header or description becomes a default value, so a survey that finds one and a
    // survey that finds none differ as soon as the width is not the default.
    const auto summarise = [](const StreamSurvey& survey) {
        return std::tuple(survey.Mpeg2Video().ParseSequenceHeader().value_or(MpegSequence()).width,
                          survey.H264Description().value_or(h264::H264StreamInfo()).width,
                          survey.Audio().Formats().size());
    };
    test::CheckCuttingChangesNothing<StreamSurvey>({data, size}, summarise, StreamKind::VORN_STREAM_KIND);

    std::uint8_t streamId = 0;
    std::uint16_t packetLength = 0;
    // Only the result is checked, and it may at most equal the input's size.
    if (FindMpegAudioPacket({data, size}, streamId, packetLength) > int(size))
        std::abort();
    return 0;
}
