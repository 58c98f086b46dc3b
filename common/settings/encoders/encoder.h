// The base of the byte-to-text encoders. A call converts its whole input, either into the caller's output, which is
// cut off at its room, or, when that is null, onto the end of the encoder's own buffer.
#pragma once

#include "trace/buffers/buffer.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

struct LineLayout {
    int length = 72;             // At least 4: an escape and a soft break must fit.
    bool carriageReturn = false; // CR LF in place of LF alone
    bool finalBreak = false;
};

class CVXEncBase : public CBuffer {
public:
    // Each returns the size of the output. One that wrote to the caller's output also resets the encoder.
    int Encode(const void* source, int size, void* output, int room);
    int Decode(const void* source, int size, void* output, int room);

#ifdef _WIN32
    // The same on the text's UTF-8 form. A negative length means up to the terminator.
    int EncodeWide(const wchar_t* text, int length, void* output, int room);
    int DecodeWide(const wchar_t* text, int length, void* output, int room);
#endif

    // Hands out what the own buffer holds, empties it and resets the encoder. -1 when there is no such buffer or its
    // contents exceed the room.
    int GetOutput(void* destination, int room);

    virtual void Reset() {}

protected:
    using Input = std::span<const std::uint8_t>;

    // Where a call's output goes. Whatever does not fit is dropped.
    class Sink {
    public:
        Sink(CBuffer& own, void* output, int room);

        bool MakeRoom(int count);
        void Put(int byte);
        void Put(std::string_view text);
        void PutLineBreak(const LineLayout& layout) { Put(layout.carriageReturn ? "\r\n" : "\n"); }
        int Size() const { return m_output ? m_used : m_own.Used(); }

    private:
        CBuffer& m_own;
        std::uint8_t* m_output;
        int m_room;
        int m_used = 0;
    };

private:
    virtual void EncodeInto(Input bytes, Sink& sink) = 0;
    virtual void DecodeInto(Input text, Sink& sink) = 0;

    int Convert(void (CVXEncBase::*direction)(Input, Sink&), const void* source, int size, void* output, int room);
};

} // namespace vorn
