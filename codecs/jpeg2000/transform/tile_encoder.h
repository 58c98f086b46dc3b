// Takes the rows of a column of tiles from the frame, through the colour and wavelet transforms, to their code-blocks.
#pragma once

#include "codecs/jpeg2000/transform/resolution_engine.h"
#include "codecs/jpeg2000/transform/sample_input.h"

namespace vorn::j2k {

// One component of the open tile.
struct J2KCompLine {
    bool reversible;
    J2KLineBuf line;
    J2KResEngine engine;
};

// Works down one column of tiles, one tile at a time. Every component of the code stream has to have the size of the
// frame, so that a row of the frame is a row of each component. Its engines hold on to its workspace: it stays where
// it was made.
struct J2KTileEncoder {
    J2KTileEncoder(J2KCodestream& codestream, const J2KImageInfo& image, int number)
        : codestream(codestream), image(image), number(number)
    {}

    J2KCodestream& codestream;
    const J2KImageInfo& image;
    int number; // among the columns of the tile range
    J2KWorkspace workspace{};

    J2KPoint index{}; // of the open tile, in the caller's frame
    J2KTile* tile = nullptr;
    J2KRect rowsLeft{}; // of the open tile, in the frame
    std::vector<J2KCompLine> components{};
};

// Opens the first tile of its column.
void J2KTileEncoder_Init(J2KTileEncoder& encoder);

// Codes the open tile's next row. False when it has none left.
bool J2KTileEncoder_PushRow(J2KTileEncoder& encoder);

// Closes the open tile and opens the next one down the column. False after the last.
bool J2KTileEncoder_Advance(J2KTileEncoder& encoder);

} // namespace vorn::j2k
