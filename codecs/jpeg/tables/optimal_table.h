// Huffman tables made for the symbols of one image.
#pragma once

#include "codecs/jpeg/tables/huffman_table.h"

namespace vorn::jpeg {

using SymbolCounts = std::array<std::uint64_t, kSymbolValues>;

// No code is longer than 16 bits or made of 1-bits alone. Fails with kBadData when 255 or more symbols are in use.
HuffmanTable JpegBuildOptimalTable(SymbolCounts counts);

} // namespace vorn::jpeg
