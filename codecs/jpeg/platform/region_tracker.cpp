#include "codecs/jpeg/platform/region_tracker.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

// Whether the two rectangles joined make a rectangle: they share a whole edge.
bool ShareEdge(const Rect& a, const Rect& b)
{
    const bool stacked = a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top);
    const bool sideBySide = a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left);
    return stacked || sideBySide;
}

Rect Join(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Removes and returns the first rectangle of `list` that shares an edge with `rect`.
std::optional<Rect> TakeNeighbour(std::vector<Rect>& list, const Rect& rect)
{
    const auto found = std::ranges::find_if(list, [&](const Rect& other) { return ShareEdge(rect, other); });
    if (found == list.end())
        return std::nullopt;
    const Rect neighbour = *found;
    list.erase(found);
    return neighbour;
}

} // namespace

void JpegRegionTracker::Add(int rowOffset, int columnOffset, Rect rect)
{
    if (rect.Empty())
        return;
    rect = {rect.left + columnOffset, rect.top + rowOffset, rect.right + columnOffset, rect.bottom + rowOffset};
    const std::scoped_lock lock(m_lock);
    for (;;) {
        if ((m_done.Empty() && rect.left == 0 && rect.top == 0) || (!m_done.Empty() && ShareEdge(m_done, rect))) {
            m_done = m_done.Empty() ? rect : Join(m_done, rect);
            AbsorbPending();
            return;
        }
        // Held-back bands that it joins into one rectangle may together reach the finished one.
        const std::optional<Rect> neighbour = TakeNeighbour(m_pending, rect);
        if (!neighbour) {
            m_pending.push_back(rect);
            return;
        }
        rect = Join(rect, *neighbour);
    }
}

void JpegRegionTracker::AbsorbPending()
{
    while (const std::optional<Rect> neighbour = TakeNeighbour(m_pending, m_done))
        m_done = Join(m_done, *neighbour);
}

std::optional<Rect> JpegRegionTracker::TakeRows(int imageWidth)
{
    const std::scoped_lock lock(m_lock);
    if (m_done.Empty() || m_done.left != 0 || m_done.right != imageWidth || m_done.bottom <= m_rowsTaken)
        return std::nullopt;
    const Rect rows{m_done.left, m_rowsTaken, m_done.right, m_done.bottom};
    m_rowsTaken = m_done.bottom;
    return rows;
}

} // namespace vorn::jpeg
