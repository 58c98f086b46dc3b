#include "codecs/jpeg2000/codestream/rate_control.h"

#include "codecs/jpeg2000/block/slopes.h"
#include "codecs/jpeg2000/codestream/stream_writer.h"

namespace vorn::j2k {
namespace {

constexpr float kMaxTolerance = 0.5F;

std::int64_t CountHeaders(J2KCodestream& codestream)
{
    J2KByteSink mainHeader;
    if (!codestream.mainHeaderWritten)
        J2KCodestream_WriteMainHeader(codestream, mainHeader);
    std::int64_t size = mainHeader.count;
    for (const auto& [tile, finished] : codestream.tiles) {
        if (tile) {
            const std::int64_t emptyPackets = (tile->layers - 1) * tile->precinctCount;
            size += J2KTile_CountHeader(*tile) + emptyPackets * J2KPacket_EmptySize(*tile);
        }
    }
    return size;
}

// The lowest resolutions come first: they show early that a threshold is too low, and get spare bytes first.
template <typename Visit>
void ForEachQueue(J2KCodestream& codestream, const Visit& visit)
{
    for (int reduction = kMaxLevels; reduction >= 0; --reduction) {
        for (int c = 0; c < std::ssize(codestream.components); ++c) {
            if (const J2KLevelQueue& queue = codestream.Queue(reduction, c); !queue.precincts.empty())
                visit(queue);
        }
    }
}

template <typename Visit>
void ForEachUnwritten(const J2KLevelQueue& queue, const Visit& visit)
{
    for (J2KPrecinct* precinct : queue.precincts) {
        if (precinct->layersDone == 0)
            visit(*precinct);
    }
}

template <typename Visit>
void ForEachUnwritten(J2KCodestream& codestream, const Visit& visit)
{
    ForEachQueue(codestream, [&](const J2KLevelQueue& queue) { ForEachUnwritten(queue, visit); });
}

std::int64_t SimulateQueue(const J2KLevelQueue& queue, int threshold, std::int64_t limit)
{
    const double fraction = J2KLevelQueue_Fraction(queue);
    const auto room = static_cast<std::int64_t>(double(limit) * fraction);
    std::int64_t size = 0;
    ForEachUnwritten(queue, [&](J2KPrecinct& precinct) {
        if (size <= room)
            size += J2KPacket_EstimateSize(precinct, 0, threshold, room - size);
    });
    return fraction < 1 ? static_cast<std::int64_t>(double(size) / fraction) + 1 : size;
}

// kMaxSlope, which takes no pass, when nothing fits.
int SearchThreshold(J2KCodestream& codestream, std::int64_t budget, float tolerance)
{
    if (J2KCodestream_SimulateSize(codestream, 0, budget) <= budget)
        return 0;
    const std::int64_t enough = budget - static_cast<std::int64_t>(double(budget) * std::min(tolerance, kMaxTolerance));
    int fitting = kMaxSlope;
    for (int low = 1, high = kMaxSlope + 1; low < high;) {
        const int middle = (low + high) / 2;
        const std::int64_t size = J2KCodestream_SimulateSize(codestream, middle, budget);
        if (size > budget)
            low = middle + 1;
        else if (size < enough)
            high = fitting = middle;
        else
            return middle;
    }
    return fitting;
}

// Commits the passes above this slope, and as many of those just at it as there are bytes for, precinct by precinct
// in queue order, so that the lowest resolutions get the spare bytes first.
void CommitWithRemainder(J2KCodestream& codestream, int slope, std::int64_t remainder)
{
    ForEachUnwritten(codestream, [&](J2KPrecinct& precinct) {
        const std::int64_t allowance = J2KPacket_EstimateSize(precinct, 0, slope) + remainder;
        remainder = allowance - J2KPacket_Commit(precinct, 0, slope - 1, allowance);
    });
}

bool AllComplete(const J2KCodestream& codestream)
{
    return std::ranges::all_of(codestream.levelQueues,
                               [](const J2KLevelQueue& queue) { return queue.covered >= queue.expected; });
}

} // namespace

std::int64_t J2KCodestream_SimulateSize(J2KCodestream& codestream, int threshold, std::int64_t limit)
{
    std::int64_t size = CountHeaders(codestream);
    ForEachQueue(codestream, [&](const J2KLevelQueue& queue) {
        if (size <= limit)
            size += SimulateQueue(queue, threshold, limit - size);
    });
    return size;
}

void J2KCodestream_CommitLayer(J2KCodestream& codestream, int threshold)
{
    ForEachUnwritten(codestream, [&](J2KPrecinct& precinct) { J2KPacket_Commit(precinct, 0, threshold); });
}

int J2KCodestream_AllocateRate(J2KCodestream& codestream, std::int64_t target, float tolerance)
{
    const std::int64_t budget = target - kMarkerSize - codestream.sink->count;
    const int threshold = target == 0 || codestream.keepsEveryPass ? 0 : SearchThreshold(codestream, budget, tolerance);
    if (threshold > 0 && AllComplete(codestream)) {
        // What the threshold leaves of the budget goes to the passes just at it. Passes further down stay out, even
        // where one of them would fit what remains: the layer keeps to one threshold.
        const std::int64_t remainder = budget - J2KCodestream_SimulateSize(codestream, threshold);
        if (remainder > 0) {
            CommitWithRemainder(codestream, threshold, remainder);
            return threshold - 1;
        }
    }
    J2KCodestream_CommitLayer(codestream, threshold);
    return threshold;
}

} // namespace vorn::j2k
