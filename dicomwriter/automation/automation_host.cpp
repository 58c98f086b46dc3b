/*
 * Answers questions about the filter's state and its connection through the filter and input pin
 * that the host supplies. A failure to read the connection becomes an empty optional, so callers
 * need not tell it from an unconnected pin.
 */
#include "dicomwriter/automation/automation_host.h"

#include "dshow/hresult.h"
#include "dshow/media_type.h"

namespace vorn {

HRESULT AutomationHost::GetFilterState(LONG* state)
{
    constexpr DWORD kTimeoutMilliseconds = 1000;
    if (!state)
        return E_POINTER;
    // Gives the caller a defined state even when GetState fails.
    FILTER_STATE current = State_Stopped;
    // Waits up to a second for a pending state change; VFW_S_STATE_INTERMEDIATE then reaches the
    // caller.
    const HRESULT result = Filter().GetState(kTimeoutMilliseconds, &current);
    *state = current;
    return result;
}

std::optional<InputFormat> AutomationHost::ConnectedInput()
{
    CMediaType type;
    InputFormat format;
    const HRESULT result = ComGuard([&] {
        RETURN_IF_FAILED(InputPin().ConnectionMediaType(&type));
        return ReadInputFormat(type, format);
    });
    // Tests for S_OK itself, so other success codes also count as no input.
    return result == S_OK ? std::optional(std::move(format)) : std::nullopt;
}

std::optional<StreamKind> AutomationHost::ConnectedStream()
{
    const auto input = ConnectedInput();
    const StreamKind* const kind = input ? std::get_if<StreamKind>(&*input) : nullptr;
    return kind ? std::optional(*kind) : std::nullopt;
}

} // namespace vorn
