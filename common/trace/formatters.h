// Values as short texts for trace lines. Each text lies in a ring of static buffers, and is to be used at once.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <oaidl.h>
#endif

namespace vorn {

const char* FormatDouble(double value);
const char* FormatInt64(std::int64_t value);
const char* FormatUInt64(std::uint64_t value);

// "999ms" or "1.500s"; empty while tracing is off.
const char* FormatMilliseconds(std::int64_t ms);

// "1 234 567" while TRACEF_GROUPING is set, else a size such as "1.177MB". Values near the limits get names.
const char* FormatLongLong(std::int64_t value);

#ifdef _WIN32
const char* FormatVariant(const VARIANT& value);

// The local time of day between the two texts.
const char* FormatTimestampedName(const char* prefix, const char* suffix);
#endif

} // namespace vorn
