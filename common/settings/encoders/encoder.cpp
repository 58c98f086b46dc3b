#include "common/settings/encoders/encoder.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr int kGrowthStep = 1240;

#ifdef _WIN32
bool ToUtf8(const wchar_t* text, int length, CBuffer& utf8)
{
    if (FAILED(utf8.SetWide(text, length, CP_UTF8)))
        return false;
    utf8.DropTerminator();
    return true;
}
#endif

} // namespace

CVXEncBase::Sink::Sink(CBuffer& own, void* output, int room)
    : m_own(own), m_output(static_cast<std::uint8_t*>(output)), m_room(room)
{
    if (!m_output)
        m_own.Grow(kGrowthStep);
}

bool CVXEncBase::Sink::MakeRoom(int count)
{
    if (m_output)
        return m_room - m_used >= count;
    return m_own.Capacity() - m_own.Used() >= count || SUCCEEDED(m_own.Grow(std::max(count, kGrowthStep)));
}

void CVXEncBase::Sink::Put(int byte)
{
    if (!MakeRoom(1))
        return;
    if (m_output)
        m_output[m_used++] = static_cast<std::uint8_t>(byte);
    else
        m_own.AppendByte(static_cast<std::uint8_t>(byte));
}

void CVXEncBase::Sink::Put(std::string_view text)
{
    for (const char character : text)
        Put(character);
}

int CVXEncBase::Encode(const void* source, int size, void* output, int room)
{
    return Convert(&CVXEncBase::EncodeInto, source, size, output, room);
}

int CVXEncBase::Decode(const void* source, int size, void* output, int room)
{
    return Convert(&CVXEncBase::DecodeInto, source, size, output, room);
}

#ifdef _WIN32
int CVXEncBase::EncodeWide(const wchar_t* text, int length, void* output, int room)
{
    CBuffer utf8;
    return ToUtf8(text, length, utf8) ? Encode(utf8.Data(), utf8.Used(), output, room) : 0;
}

int CVXEncBase::DecodeWide(const wchar_t* text, int length, void* output, int room)
{
    CBuffer utf8;
    return ToUtf8(text, length, utf8) ? Decode(utf8.Data(), utf8.Used(), output, room) : 0;
}
#endif

int CVXEncBase::GetOutput(void* destination, int room)
{
    const int size = Used();
    if (!Data() || room < size)
        return -1;
    std::copy_n(Data(), size, static_cast<std::uint8_t*>(destination));
    Empty();
    Reset();
    return size;
}

int CVXEncBase::Convert(void (CVXEncBase::*direction)(Input, Sink&), const void* source, int size, void* output,
                        int room)
{
    if (size < 0 || room < 0)
        return 0;
    Sink sink(*this, output, room);
    (this->*direction)(Input(static_cast<const std::uint8_t*>(source), size), sink);
    if (output)
        Reset();
    return sink.Size();
}

} // namespace vorn
