// Which pixels the workers have finished. Bands finish in any order; the tracker keeps the rectangle of finished
// pixels that grows from the image's origin, and holds back the bands that do not touch it yet, so that the caller
// can be told which whole rows are complete.
#pragma once

#include "codecs/jpeg/core/rect.h"

#include <mutex>
#include <optional>
#include <vector>

namespace vorn::jpeg {

class JpegRegionTracker {
public:
    // Records finished pixels: `rect` moved down by `rowOffset` and right by `columnOffset`. Safe from any thread.
    void Add(int rowOffset, int columnOffset, Rect rect);

    // The finished rows not yet taken, when the finished rectangle spans the image's whole width; they are then
    // taken. Safe from any thread.
    std::optional<Rect> TakeRows(int imageWidth);

private:
    // Grows the finished rectangle by each held-back band that now shares a whole edge with it.
    void AbsorbPending();

    std::mutex m_lock;
    Rect m_done;         // from the origin; empty until the band at the origin has finished
    int m_rowsTaken = 0; // bottom of the rows already handed on
    std::vector<Rect> m_pending;
};

} // namespace vorn::jpeg
