// A scanner must find the same in a stream however the stream is cut.
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"

#include <cstdlib>

namespace vorn::test {

// Each piece lies in a block of its own, so that reading past it is caught.
template <class Scanner>
void ScanInPieces(Scanner& scanner, ByteSpan bytes, std::size_t pieceSize)
{
    for (; !bytes.empty(); bytes = Tail(bytes, pieceSize)) {
        const ByteSpan piece = Head(bytes, pieceSize);
        scanner.Scan(std::vector(piece.begin(), piece.end()));
    }
    scanner.Finish();
}

template <class Scanner, class Summarise, class... Arguments>
void CheckCuttingChangesNothing(ByteSpan bytes, Summarise summarise, Arguments... arguments)
{
    Scanner whole(arguments...);
    Scanner cut(arguments...);
    ScanInPieces(whole, bytes, bytes.size());
    ScanInPieces(cut, bytes, 1 + bytes.size() % 251);
    if (whole.FrameCount() != cut.FrameCount() || summarise(whole) != summarise(cut))
        std::abort();
}

} // namespace vorn::test
