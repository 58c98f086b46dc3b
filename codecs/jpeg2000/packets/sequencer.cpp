#include "codecs/jpeg2000/packets/sequencer.h"

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {
namespace {

using Progression = std::array<int, kProgressionFields>;

enum Counter {
    kResolution,
    kComponent,
    kRow,
    kColumn,
    kPrecinct,
};

struct Loops {
    std::array<Counter, 5> nesting; // from the outside
    int outsideLayers;
};

// By J2KProgressionOrder.
constexpr Loops kOrders[] = {
    {{kResolution, kComponent, kRow, kColumn, kPrecinct}, 0}, {{kResolution, kComponent, kRow, kColumn, kPrecinct}, 1},
    {{kResolution, kRow, kColumn, kComponent, kPrecinct}, 5}, {{kRow, kColumn, kComponent, kResolution, kPrecinct}, 5},
    {{kComponent, kRow, kColumn, kResolution, kPrecinct}, 5},
};

// Where the precinct begins on the canvas; one that begins before the tile counts from the tile's edge.
J2KPoint CanvasPosition(const J2KResolution& resolution, J2KPoint precinct)
{
    const J2KTileComp& component = *resolution.component;
    const J2KPoint offset = precinct * resolution.precincts.cellSize << (component.levels - resolution.number);
    return Max(offset * component.subsampling + resolution.precincts.origin, component.tile->region.start);
}

void ListPrecincts(J2KSequencer& sequencer, J2KResolution& resolution, const Loops& loops)
{
    for (Coord number = 0; number < resolution.precinctRange.size.Area(); ++number) {
        const J2KPoint precinct = resolution.precinctRange.PointAt(number);
        const J2KPoint position = CanvasPosition(resolution, precinct);
        const Coord counters[] = {resolution.number, resolution.component->index, position.y, position.x, number};
        J2KSequencer::Entry& entry = sequencer.entries.emplace_back(J2KSequencer::Entry{{}, &resolution, precinct});
        std::ranges::transform(loops.nesting, entry.counters.begin(), [&](Counter name) { return counters[name]; });
    }
}

void Begin(J2KTile& tile, const Progression& progression)
{
    const int order = progression[kPpoc];
    Require(order >= kLRCP && order <= kCPRL && progression[kRSpoc] >= 0 && progression[kCSpoc] >= 0);
    if (order == kRPCL || order == kPCRL) {
        for (const J2KTileComp& component : tile.components)
            Require(J2KUtil_IsPowerOfTwo(component.subsampling), kBadStructure);
    }

    J2KSequencer& sequencer = tile.sequencer;
    sequencer.entries.clear();
    const auto forEachResolution = [&](const auto& visit) {
        for (int c = progression[kCSpoc]; c < std::min<Coord>(progression[kCEpoc], std::ssize(tile.components)); ++c) {
            J2KTileComp& component = tile.components[c];
            for (int r = progression[kRSpoc]; r < std::min(progression[kREpoc], component.levels + 1); ++r)
                visit(component.resolutions[r]);
        }
    };
    // A large tile has a precinct for every few code-blocks: the list is made at its size at once.
    std::size_t count = 0;
    forEachResolution([&](const J2KResolution& resolution) { count += resolution.slots.size(); });
    sequencer.entries.reserve(count);
    forEachResolution([&](J2KResolution& resolution) { ListPrecincts(sequencer, resolution, kOrders[order]); });
    J2KCodestream_AllowRecords(*tile.codestream, std::ssize(sequencer.entries));
    std::ranges::sort(sequencer.entries, {}, &J2KSequencer::Entry::counters);
    sequencer.outerLoops = kOrders[order].outsideLayers;
    sequencer.layerEnd = std::min(progression[kLYEpoc], tile.layers);
    sequencer.groupBegin = sequencer.groupEnd = sequencer.next = 0;
    sequencer.layer = sequencer.layerEnd;
}

void BeginDefault(J2KTile& tile)
{
    const int order = Required(J2KParams_GetInt(J2KTile_Params(tile, J2KKind::COD), attr::SGcod_Porder));
    Begin(tile, {0, 0, tile.layers, kMaxLevels + 1, kMaxComponents, order});
}

// Null unless that instance of the tile's POC has such a record.
const J2KParams* FindPoc(const J2KTile& tile, int instance, int record)
{
    const J2KParams* poc = J2KParams_Find(tile.codestream->params, J2KKind::POC, tile.index, kEveryComponent, instance);
    return poc && J2KParams_GetInt(*poc, attr::LPOC_O, record) ? poc : nullptr;
}

bool J2KSequencer_LoadProgression(J2KTile& tile)
{
    J2KSequencer& sequencer = tile.sequencer;
    const J2KParams* poc = FindPoc(tile, sequencer.pocInstance, sequencer.pocRecord);
    if (!poc) {
        // Instance n is written in tile-part n, and holds from there on.
        const bool writing = tile.codestream->sink.has_value();
        poc = FindPoc(tile, sequencer.pocInstance + 1, 0);
        Require(poc || !writing, kBadStructure);
        if (!poc && !writing && !sequencer.defaultResumed) {
            // Packets that no change of progression named follow in the order of COD, as writers put them.
            sequencer.defaultResumed = true;
            BeginDefault(tile);
            return true;
        }
        if (!poc || (writing && poc->instance > tile.tilePartsDone))
            return false;
        sequencer.pocInstance = poc->instance;
        sequencer.pocRecord = 0;
    }

    Progression progression;
    for (int field = 0; field < kProgressionFields; ++field)
        progression[field] = Required(J2KParams_GetInt(*poc, attr::LPOC_O, sequencer.pocRecord, field), kBadStructure);
    ++sequencer.pocRecord;
    Begin(tile, progression);
    return true;
}

int LayersSequenced(const J2KSequencer::Entry& entry)
{
    return entry.resolution->Slot(entry.precinct).layersSequenced;
}

// Starts the next group at the first layer that one of its precincts lacks.
void BeginGroup(J2KSequencer& sequencer)
{
    sequencer.groupBegin = sequencer.groupEnd;
    sequencer.layer = sequencer.layerEnd;
    const auto outer = sequencer.entries[sequencer.groupBegin].counters.begin();
    for (; sequencer.groupEnd < sequencer.entries.size(); ++sequencer.groupEnd) {
        const J2KSequencer::Entry& entry = sequencer.entries[sequencer.groupEnd];
        if (!std::equal(outer, outer + sequencer.outerLoops, entry.counters.begin()))
            break;
        sequencer.layer = std::min(sequencer.layer, LayersSequenced(entry));
    }
    sequencer.next = sequencer.groupBegin;
}

std::optional<J2KPacketPlace> NextInProgression(J2KSequencer& sequencer)
{
    while (sequencer.layer < sequencer.layerEnd || sequencer.groupEnd < sequencer.entries.size()) {
        if (sequencer.layer >= sequencer.layerEnd) {
            BeginGroup(sequencer);
        } else if (sequencer.next == sequencer.groupEnd) {
            sequencer.next = sequencer.groupBegin;
            ++sequencer.layer;
        } else if (const auto& entry = sequencer.entries[sequencer.next]; LayersSequenced(entry) == sequencer.layer) {
            return J2KPacketPlace{entry.resolution, entry.precinct, sequencer.layer};
        } else {
            ++sequencer.next;
        }
    }
    return {};
}

} // namespace

void J2KSequencer_Init(J2KTile& tile)
{
    if (FindPoc(tile, 0, 0)) {
        J2KSequencer_LoadProgression(tile);
        return;
    }
    BeginDefault(tile);
}

std::optional<J2KPacketPlace> J2KSequencer_Next(J2KTile& tile)
{
    if (tile.packetsSequenced == tile.PacketCount())
        return {};
    std::optional<J2KPacketPlace> packet = NextInProgression(tile.sequencer);
    while (!packet && J2KSequencer_LoadProgression(tile))
        packet = NextInProgression(tile.sequencer);
    return packet;
}

void J2KSequencer_Take(const J2KPacketPlace& packet)
{
    ++packet.resolution->Slot(packet.precinct).layersSequenced;
    ++packet.resolution->component->tile->packetsSequenced;
}

} // namespace vorn::j2k
