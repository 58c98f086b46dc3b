// Compiled by the format tests alone: as it stands it has to build, and with VORN_WRONG_CALL set to a row's number the
// compiler has to refuse that row's call, whose arguments do not fit its format.
#include "codecs/h264/support/error.h"
#include "trace/buffers/buffer.h"
#include "trace/system/stopwatch.h"
#include "trace/trace.h"

namespace vorn {

void FormattedCalls(CBaseBuffer& buffer, const CStopwatch& stopwatch, long long frames, const char* name)
{
#if VORN_WRONG_CALL == 1
    TraceFormat("\n%d frames", name);
#elif VORN_WRONG_CALL == 2
    TraceForced("\n%s frames", frames);
#elif VORN_WRONG_CALL == 3
    TraceFileLine(__LINE__, __FILE__, "%d of %s", frames, name);
#elif VORN_WRONG_CALL == 4
    buffer.AppendFormat("%s", frames);
#elif VORN_WRONG_CALL == 5
    stopwatch.TraceIfSlower(10, "%s took %s", name);
#elif VORN_WRONG_CALL == 6
    h264::error(500, "frame %d", name);
#else
    TraceFormat("\n%lld frames", frames);
    TraceForced("\n%s frames", name);
    TraceFileLine(__LINE__, __FILE__, "%lld of %s", frames, name);
    buffer.AppendFormat("%s", name);
    stopwatch.TraceIfSlower(10, "%s took %s", name, "1s");
    h264::error(500, "frame %lld", frames);
#endif
}

} // namespace vorn
