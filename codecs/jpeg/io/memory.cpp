/*
 * Lets one block of memory stand in for the caller's read and write procedures. Both share a
 * position that moves by what was handed out or taken. The attached procedures refer to the
 * state's own memory record, so the state must stay where it is while they are in use.
 */
#include "codecs/jpeg/io/memory.h"

#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {

int JpegMemoryRead(MemoryStream& memory, std::uint64_t position, std::size_t wanted, ByteSpan& window)
{
    // A position beyond the source is cut to its end, where the empty window means end of data.
    if (position != kContinue)
        memory.memoryPosition = std::min<std::uint64_t>(position, memory.source.size());
    window =
        memory.source.subspan(memory.memoryPosition, std::min(wanted, memory.source.size() - memory.memoryPosition));
    memory.memoryPosition += window.size();
    return kOk;
}

int JpegMemoryWrite(MemoryStream& memory, std::size_t complete, std::uint64_t position, std::span<std::uint8_t>& window)
{
    memory.memoryPosition += complete;
    // Recorded before a seek takes effect, so going back to rewrite the start does not lower it.
    memory.outputHighWater = std::max(memory.outputHighWater, memory.memoryPosition);
    const std::uint64_t next = position == kContinue ? memory.memoryPosition : position;
    // Filling a 100-byte target exactly succeeds and gives an empty window. Asking again with
    // nothing to hand over needs byte 101 and fails.
    const bool needsRoom = complete == 0 && position == kContinue;
    if (next + (needsRoom ? 1 : 0) > memory.target.size())
        return kOutputFull;
    memory.memoryPosition = next;
    window = memory.target.subspan(next);
    return kOk;
}

void JpegAttachMemorySource(JpegState& state, ByteSpan source)
{
    // Replaces the whole record, so attaching a source detaches a target, and the reverse.
    state.memory = {source, {}};
    state.input.readCallback = std::bind_front(JpegMemoryRead, std::ref(state.memory));
}

void JpegAttachMemoryTarget(JpegState& state, std::span<std::uint8_t> target)
{
    state.memory = {{}, target};
    state.output.writeCallback = [&memory = state.memory](WriteOperation operation, std::size_t complete,
                                                          std::uint64_t position, std::span<std::uint8_t>& window) {
        return operation == WriteOperation::Exchange ? JpegMemoryWrite(memory, complete, position, window) : kOk;
    };
}

} // namespace vorn::jpeg
