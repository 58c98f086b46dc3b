/*
 * Feeds arbitrary bytes to the MPEG audio parser, the frame search and the audio header detection.
 * The input's size alone picks the piece length and the search options, so an input replays the
 * same way.
 */
#include "dicomwriter/streams/parsers/audio/mpeg_audio_parser.h"
#include "dicomwriter/streams/parsers/audio/mpeg_audio_stream.h"
#include "dicomwriter/streams/parsers/audio/private_audio.h"

#include <cstdlib>

using namespace vorn;

namespace {

void ParseInPieces(ByteSpan bytes)
{
    // From 1 to 997 bytes, never zero: an input of 2000 bytes is cut into pieces of 7.
    const std::size_t pieceSize = 1 + bytes.size() % 997;
    CParseMpeg1Audio parser;
    for (ByteSpan rest = bytes; !rest.empty(); rest = Tail(rest, pieceSize)) {
        ByteSpan piece = Head(rest, pieceSize);
        parser.ParseHeader(piece);
    }
    // An end of zero would repeat this loop for ever, and one past the span would make subspan
    // undefined.
    for (CParseMpeg1Audio::FrameExtent frame{}; parser.FindNextFrame(bytes, frame) == ParseResult::Found;) {
        if (frame.end == 0 || frame.end > bytes.size())
            std::abort();
        bytes = bytes.subspan(frame.end);
    }
}

void SearchFrame(ByteSpan bytes, std::ptrdiff_t offset, bool subsequent, bool reverse)
{
    // A CMPAException is an accepted outcome; any other exception escapes and ends the run.
    try {
        CMpegAudioFrame(bytes, offset, subsequent, reverse).Header().Trace();
    } catch (const CMPAException& failure) {
        failure.ShowError();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteSpan bytes(data, size);
    ParseInPieces(bytes);
    SearchFrame(bytes, size % 2 == 0 ? 0 : size / 2, size % 3 == 0, size % 2 != 0);

    AudioFormat format;
    std::uint8_t substream = 0;
    GetAudioHeader(format, bytes, substream);
    return 0;
}
