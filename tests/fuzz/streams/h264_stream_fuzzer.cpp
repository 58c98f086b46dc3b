/*
 * Checks that cutting the stream changes neither the frame count nor the width found, then runs
 * the parser over it, where a header reported as found must have positive dimensions.
 */
#include "dicomwriter/streams/parsers/video/h264_scanner.h"
#include "dicomwriter/streams/parsers/video/start_codes.h"
#include "pieces.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteSpan bytes(data, size);
    test::CheckCuttingChangesNothing<H264Scanner>(
        bytes, [](const H264Scanner& scanner) { return scanner.Description().value_or(h264::H264StreamInfo()).width; });

    CParseH264 parser;
    if (parser.ParseHeader(bytes) == ParseResult::Found &&
        (parser.StreamInfo().width <= 0 || parser.StreamInfo().height <= 0))
        std::abort();
    parser.SetSyncWordLength(size % 5);
    // Ends only once the returned rest is empty, so a call that stops advancing shows up as a
    // hang.
    while (!bytes.empty())
        bytes = parser.FindNextUnit(bytes);
    FindPartialStartCode(data, size);
    return 0;
}
