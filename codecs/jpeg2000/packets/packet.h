// A packet: what one precinct adds to one quality layer (ISO/IEC 15444-1 B.9 and B.10).
#pragma once

#include "codecs/jpeg2000/packets/precinct.h"

namespace vorn::j2k {

struct J2KTile;

inline constexpr std::int64_t kNoLimit = std::int64_t{1} << 52;

// The size that the packet has at this slope threshold, or just some size above the limit. Layers are estimated in
// order, each after the one before it has been committed.
std::int64_t J2KPacket_EstimateSize(J2KPrecinct& precinct, int layer, int threshold, std::int64_t limit = kNoLimit);

// Fixes the layer at this threshold and returns the packet's size. To meet the limit, passes whose slope is just one
// above the threshold are discarded, from the last block backwards.
std::int64_t J2KPacket_Commit(J2KPrecinct& precinct, int layer, int threshold, std::int64_t limit = kNoLimit);

std::int64_t J2KPacket_EmptySize(const J2KTile& tile);

// The committed size; the layers after the last committed one are empty. Refuses a precinct with none committed.
std::int64_t J2KPacket_Length(const J2KPrecinct& precinct, int layer);

// Writes the precinct's next packet, an empty one when there is no threshold. The last one releases the precinct.
void J2KPacket_Emit(J2KPrecinct& precinct, std::optional<int> threshold);

} // namespace vorn::j2k
