// Quantisation tables, their scaling by quality, and the forms in which the transforms use them.
#pragma once

#include "codecs/jpeg/tables/block.h"

#include <array>

namespace vorn::jpeg {

// In zig-zag order, except for the base tables that JpegScaleQuantTable takes.
using QuantTable = std::array<std::uint32_t, kBlockSize>;

// Quality 50 keeps the values, and a higher one divides more coarsely.
QuantTable JpegScaleQuantTable(const QuantTable& natural, int quality);

// The bytes of the entries as they are held, four to an entry, up to the first zero, which ends a table that was
// not filled.
std::size_t JpegTableSegmentSize(const QuantTable& table);

JpegEncoderQuantRecord JpegBuildEncoderQuant(const QuantTable& table);
JpegDecoderQuantRecord JpegBuildDecoderQuant(const QuantTable& table);

} // namespace vorn::jpeg
