// The order of a tile's packets: the five progressions, and changes between them (ISO/IEC 15444-1 B.12).
#pragma once

#include "codecs/jpeg2000/base/geometry.h"

#include <array>
#include <optional>
#include <vector>

namespace vorn::j2k {

struct J2KResolution;
struct J2KTile;

struct J2KPacketPlace {
    J2KResolution* resolution;
    J2KPoint precinct;
    int layer;
};

// Every progression is some loops around the loop over layers and some inside it. The precincts are sorted once by
// those loops' counters; those that agree in the outer ones form a group, which is gone through layer by layer.
struct J2KSequencer {
    struct Entry {
        std::array<Coord, 5> counters;
        J2KResolution* resolution;
        J2KPoint precinct;
    };

    std::vector<Entry> entries;
    int outerLoops = 0;
    int layerEnd = 0;

    std::size_t groupBegin = 0;
    std::size_t groupEnd = 0;
    std::size_t next = 0;
    int layer = 0;

    // The progression after this one.
    int pocInstance = 0;
    int pocRecord = 0;
    bool defaultResumed = false; // when reading, after the last of them
};

// Loads the tile's first progression.
void J2KSequencer_Init(J2KTile& tile);

// The packet that is due, again and again until it is taken. Nothing when the tile has no more, or when its next
// progression is announced by a tile-part that has not begun.
std::optional<J2KPacketPlace> J2KSequencer_Next(J2KTile& tile);
void J2KSequencer_Take(const J2KPacketPlace& packet);

} // namespace vorn::j2k
