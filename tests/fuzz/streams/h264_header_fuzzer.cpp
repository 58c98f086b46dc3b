/*
 * Reads the same bytes as an H.264 sequence header by several routes, and aborts if an avcC record
 * built from them does not parse back with a positive result.
 */
#include "dicomwriter/streams/parsers/video/h264_sequence_header.h"

#include <cstdlib>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan bytes(data, size);
    CH264SequenceHeader header;
    header.GetSequenceHeaderFromMediaType(VideoFormatType(size % 4), bytes);
    for (const bool lengthPrefixed : {false, true})
        header.GetSequenceHeader(bytes, lengthPrefixed, true);
    DetectSequenceHeaderKind(bytes);

    std::vector<std::uint8_t> sets;
    // Getting no record is acceptable; only one that was built has to parse.
    if (const auto box = BuildAvcCRecord(bytes); box && AvcDecoderConfig().ParseAvcCBox(*box, sets) <= 0)
        std::abort();
    return 0;
}
