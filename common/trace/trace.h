// The portable trace call, and the flag word that decides whether it writes anything.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn {

inline constexpr std::uint32_t TRACEF_ON = 0x08;
inline constexpr std::uint32_t TRACEF_GROUPING = 0x10;

extern std::atomic<std::uint32_t> TraceFlags;

// Formats like printf and emits the text when TRACEF_ON is set. A text that begins with "\n" starts a new line.
void TraceFormat(const char* format, ...);

} // namespace vorn
