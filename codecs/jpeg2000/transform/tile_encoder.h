// Takes the rows of one tile from the frame, through the colour and wavelet transforms, to its code-blocks.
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

// Every component of the code stream has to have the size of the frame.
struct J2KTileEncoder {
    J2KCodestream& codestream;
    const J2KImageInfo& image;
    J2KWorkspace workspace{};

    J2KTile* tile = nullptr;
    J2KRect rowsLeft{}; // of the open tile, in the frame
    std::vector<J2KCompLine> components{};
};

// Opens the tile, by its index in the caller's frame.
void J2KTileEncoder_Init(J2KTileEncoder& encoder, J2KPoint index);

// Codes the open tile's next row. After the last it closes the tile and returns false.
bool J2KTileEncoder_Advance(J2KTileEncoder& encoder);

} // namespace vorn::j2k
