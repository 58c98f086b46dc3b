/*
 * Requires the MPEG video scanner to find the same pictures and sequence header whether the bytes
 * arrive whole or cut.
 */
#include "dicomwriter/streams/parsers/video/mpeg_video_scanner.h"
#include "pieces.h"

#include <tuple>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    test::CheckCuttingChangesNothing<CMpegVideoScanner>({data, size}, [](const CMpegVideoScanner& scanner) {
        // A header that does not parse counts as a default one, so its fields still compare.
        const MpegSequence sequence = scanner.ParseSequenceHeader().value_or(MpegSequence());
        return std::tuple(scanner.HasSequenceHeader(), scanner.GetPictureCount(), sequence.width, sequence.framePeriod);
    });
    return 0;
}
