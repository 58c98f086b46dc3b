/*
 * Sorts a colour table in one pass that ends at the first coloured entry.
 */
#include "dicomwriter/filter/bitmap.h"

namespace vorn {

PaletteKind ClassifyPalette(std::span<const RGBQUAD> colours)
{
    // Only a full table can pass for blank or for the identity; 16 black entries are Grey.
    bool blank = colours.size() == kPaletteSize;
    bool identity = blank;
    for (std::size_t index = 0; index < colours.size(); ++index) {
        const RGBQUAD& colour = colours[index];
        if (colour.rgbRed != colour.rgbGreen || colour.rgbRed != colour.rgbBlue)
            return PaletteKind::Colour;
        blank = blank && colour.rgbRed == 0;
        identity = identity && colour.rgbRed == index;
    }
    return colours.empty() || blank || identity ? PaletteKind::GreyRamp : PaletteKind::Grey;
}

} // namespace vorn
