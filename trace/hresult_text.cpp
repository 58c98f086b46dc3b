/*
 * Turns error codes into text and traces them with their place in the source. The range of an
 * HRESULT decides whether the Winsock table, the raster format or the general table answers, and a
 * code without a row is shown as a number. Formatted answers share one ring of four slots, so a
 * fourth later format overwrites the first.
 */
#include "trace/hresult_text.h"

#include "trace/code_names.h"
#include "trace/text_ring.h"
#include "trace/trace_line.h"

namespace vorn {

namespace {

constexpr std::uint32_t kFirstWinsockError = 0x80072710;
constexpr std::uint32_t kLastWinsockError = 0x80072EDF;
constexpr std::uint32_t kFirstRasterError = 0x8005F000;
constexpr std::uint32_t kLastRasterError = 0x8005FFFF;

TextRing<4, 100> texts;

void TraceError(std::uint32_t flags, HRESULT hr, int line, const char* file)
{
    if (!(flags & TRACEF_ON))
        return;
    char text[kTraceLineSize];
    std::snprintf(text, sizeof text, "\n %s(%d): VORN Error: %s \n", file, line, GetHResultText(hr));
    TraceEmitLine(text, flags);
}

} // namespace

const char* GetHResultText(HRESULT hr)
{
    const auto code = std::uint32_t(hr);
    if (code >= kFirstWinsockError && code <= kLastWinsockError)
        return GetWinsockErrorText(hr);
    // The offset is shown negated: 0x8005F002 gives -2.
    if (code >= kFirstRasterError && code <= kLastRasterError)
        return texts.Format("VORNSUITE Raster Error (%d)", -int(code - kFirstRasterError));
    const CodeName* row = FindCodeName(code, kHResultNames);
    return row ? row->text : texts.Format("0x%08X", code);
}

const char* GetHResultTextIfTracing(HRESULT hr)
{
    return IsTracing() ? GetHResultText(hr) : "";
}

const char* GetWinsockErrorText(int error)
{
    // The low word is the Winsock number, so 0x80072733 and plain 10035 find the same row.
    const int code = LOWORD(error);
    const CodeName* row = FindCodeName(code, kWinsockErrorNames);
    return row ? row->text : texts.Format("Unknown Winsock error (%d=0x%08X)", code, code);
}

HRESULT TraceHResultError(HRESULT hr, int line, const char* file)
{
    TraceError(TraceFlags, hr, line, file);
    return hr;
}

void TraceHResultErrorForced(HRESULT hr, int line, const char* file)
{
    // TRACEF_ON is not added, so nothing is written while tracing is off.
    TraceError(TraceFlags | TRACEF_THREAD, hr, line, file);
}

} // namespace vorn
