/*
 * Formats numbers, durations, sizes and VARIANTs into rings of static buffers. FormatLongLong
 * first filters out values near the 64-bit limits and then picks digit grouping or a byte count,
 * and those two rely on that filter. FormatVariant passes plain integers and floating-point values
 * on to the simpler formatters.
 */
#include "common/trace/formatters.h"

#include "trace/text_ring.h"
#include "trace/trace.h"

#include <cinttypes>
#include <cstdlib>

#ifdef _WIN32
#include "common/system/text.h"
#endif

namespace vorn {

namespace {

TextRing<8, 30> longTexts;

// The tests run from the limit inwards, since the first match wins. INT64_MIN, one below
// -INT64_MAX, is caught by the "MIN_INT64/2-" test, which keeps it away from std::abs in the
// formatters below, where it would overflow.
const char* NameOfExtreme(std::int64_t value)
{
    if (value == INT64_MAX)
        return "MAX_INT64";
    if (value >= INT64_MAX / 2)
        return "MAX_INT64/2+";
    if (value >= INT64_MAX / 4)
        return "MAX_INT64/4+";
    if (value == -INT64_MAX)
        return "MIN_INT64";
    if (value <= -(INT64_MAX / 2))
        return "MIN_INT64/2-";
    return nullptr;
}

const char* FormatGrouped(std::int64_t value)
{
    constexpr std::int64_t kThousand = 1000;
    constexpr std::int64_t kMillion = kThousand * kThousand;
    constexpr std::int64_t kBillion = kThousand * kMillion;

    // The absolute value keeps the minus sign out of the inner groups: -1234567 gives "-1 234
    // 567".
    const auto group = [&](std::int64_t unit) { return int(std::abs(value) / unit % kThousand); };
    if (value / kBillion != 0)
        return longTexts.Format("%" PRId64 " %03d %03d %03d", value / kBillion, group(kMillion), group(kThousand),
                                group(1));
    if (value / kMillion != 0)
        return longTexts.Format("%" PRId64 " %03d %03d", value / kMillion, group(kThousand), group(1));
    if (value / kThousand != 0)
        return longTexts.Format("%" PRId64 " %03d", value / kThousand, group(1));
    return longTexts.Format("%" PRId64, value);
}

const char* FormatByteCount(std::int64_t value)
{
    constexpr std::int64_t kKilobyte = 1024;
    constexpr std::int64_t kMegabyte = kKilobyte * kKilobyte;

    if (std::abs(value) < 10'000)
        return longTexts.Format("%" PRId64 " bytes", value);
    // Negative values stay in KB down to a whole megabyte, because a smaller one would have a
    // quotient of 0 in MB and lose its sign. From 1024000 upwards the text is in MB, beginning
    // with "0.976MB".
    if (value >= -kMegabyte && value < 1000 * kKilobyte)
        return longTexts.Format("%" PRId64 "KB", value / kKilobyte);
    // Scaling whole kilobytes caps the result at 999. 1572864 leaves 512KB, or 500 thousandths,
    // and gives "1.500MB".
    const int thousandths = int(std::abs(value) % kMegabyte / kKilobyte * 1000 / kKilobyte);
    return longTexts.Format("%" PRId64 ".%03dMB", value / kMegabyte, thousandths);
}

} // namespace

const char* FormatDouble(double value)
{
    static TextRing<4, 100> texts;
    return texts.Format("%f", value);
}

const char* FormatInt64(std::int64_t value)
{
    static TextRing<4, 100> texts;
    return texts.Format("%" PRId64, value);
}

const char* FormatUInt64(std::uint64_t value)
{
    static TextRing<4, 100> texts;
    return texts.Format("%" PRIu64, value);
}

const char* FormatMilliseconds(std::int64_t ms)
{
    static TextRing<16, 50> texts;
    if (!IsTracing())
        return "";
    // A quotient of 0 would lose the sign, so -500 gives "-500ms", whereas -1500 gives "-1.500s".
    if (ms / 1000 == 0)
        return texts.Format("%dms", int(ms));
    return texts.Format("%" PRId64 ".%03ds", ms / 1000, std::abs(int(ms % 1000)));
}

const char* FormatLongLong(std::int64_t value)
{
    if (const char* name = NameOfExtreme(value))
        return name;
    return TraceFlags & TRACEF_GROUPING ? FormatGrouped(value) : FormatByteCount(value);
}

#ifdef _WIN32

const char* FormatVariant(const VARIANT& value)
{
    static TextRing<4, 100> texts;
    switch (value.vt) {
    case VT_I1:
        // Plain char may be unsigned; the cast makes the byte 0xFF read as -1.
        return FormatInt64(static_cast<signed char>(value.cVal));
    case VT_I2:
        return FormatInt64(value.iVal);
    case VT_I4:
    case VT_INT:
        return FormatInt64(value.lVal);
    case VT_I8:
        return FormatInt64(value.llVal);
    case VT_UI1:
        return FormatUInt64(value.bVal);
    case VT_UI2:
        return FormatUInt64(value.uiVal);
    case VT_UI4:
    case VT_UINT:
        return FormatUInt64(value.ulVal);
    case VT_UI8:
        return FormatUInt64(value.ullVal);
    case VT_R4:
        return FormatDouble(value.fltVal);
    case VT_R8:
        return FormatDouble(value.dblVal);
    case VT_BSTR:
        // The converted string is a temporary that lives until Format has returned. A null BSTR
        // counts as an empty string.
        return texts.Format("%s", value.bstrVal ? ToNarrow(value.bstrVal).c_str() : "");
    default:
        return texts.Format("(Type=%8X,val=%08lX)", value.vt, value.ulVal);
    }
}

const char* FormatTimestampedName(const char* prefix, const char* suffix)
{
    static TextRing<4, MAX_PATH> texts;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The fields have fixed widths, so names from one day sort by time: 9:05:07.008 gives
    // "09_05_07_008".
    return texts.Format("%s%02d_%02d_%02d_%03d%s", prefix, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                        suffix);
}

#endif

} // namespace vorn
