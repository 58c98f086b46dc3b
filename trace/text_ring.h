// The static buffers from which the trace formatters answer.
#pragma once

#include "trace/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace vorn {

// Hands out its slots in turn, so a text stays valid for Slots - 1 further calls: enough for one trace call to use a
// formatter several times. Longer texts are cut.
template <unsigned Slots, std::size_t Size, typename Character = char>
class TextRing {
public:
    Character* Next() { return m_slots[m_next++ % Slots]; }

    const char* Format(const char* format, ...) VORN_PRINTF(2, 3)
    {
        char* slot = Next();
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(slot, Size, format, arguments);
        va_end(arguments);
        return slot;
    }

private:
    Character m_slots[Slots][Size]{};
    std::atomic<unsigned> m_next = 0;
};

} // namespace vorn
