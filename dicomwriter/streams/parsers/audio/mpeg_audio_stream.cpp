/*
 * Locates a frame either near a predicted offset or by walking through the buffer byte by byte.
 * The walk accepts a header only if another follows at about the distance its frame size predicts,
 * or if that place lies outside the buffer. Failure is reported by throwing from the constructor,
 * so a finished frame object holds a header that was accepted.
 */
#include "dicomwriter/streams/parsers/audio/mpeg_audio_stream.h"

#include "trace/trace.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vorn {
namespace {

constexpr std::ptrdiff_t kSearchRange = 16384;
// The expected place comes first and the nearer ones before the farther, so an exact match wins.
constexpr int kTolerance[] = {0, 1, -1, 2, -2, 3, -3};
constexpr int kReservedEmphasis = 2;

std::string LastSystemError()
{
#ifdef _WIN32
    return std::system_category().message(int(GetLastError()));
#else
    return std::system_category().message(errno);
#endif
}

bool HeaderFitsAt(ByteSpan stream, std::ptrdiff_t offset)
{
    // The sign is tested first because the sum is unsigned: an offset of -1 would wrap around to 3
    // and seem to fit.
    return offset >= 0 && offset + CMpegAudioHeader::kSize <= stream.size();
}

// Free format is refused because its header does not tell where the next frame is.
std::optional<CMpegAudioHeader> HeaderAt(ByteSpan stream, std::ptrdiff_t offset)
{
    const auto header = CMpegAudioHeader::Read(WordAt(stream, offset));
    return header && !header->IsFreeFormat() && header->emphasis != kReservedEmphasis ? header : std::nullopt;
}

// The first place near `expected` that holds a header or lies outside the buffer.
std::optional<std::ptrdiff_t> SearchNear(ByteSpan stream, std::ptrdiff_t expected)
{
    for (const int shift : kTolerance) {
        // A place outside the buffer counts as a result, so callers must test it with HeaderFitsAt
        // before they read there.
        if (!HeaderFitsAt(stream, expected + shift) || HeaderAt(stream, expected + shift))
            return expected + shift;
    }
    return std::nullopt;
}

} // namespace

// The system's message is fetched now, since later calls may change the error code before anyone
// asks for the text.
CMPAException::CMPAException(Code code, std::wstring source, std::wstring function, bool withSystemError)
    : m_code(code),
      m_source(std::move(source)),
      m_function(std::move(function)),
      m_systemError(withSystemError ? '\n' + LastSystemError() : "")
{}

const char* CMPAException::what() const noexcept
{
    // Indexed by Code without a check, so the texts must keep the order of the enumerators.
    static constexpr const char* kTexts[] = {
        "Can't open the file.",
        "Can't set file position.",
        "Can't read from file.",
        "Reached end of buffer.",
        "No VBR Header found.",
        "Incomplete VBR Header.",
        "No subsequent frame found within tolerance range.",
        "No frame found.",
    };
    return kTexts[m_code];
}

std::wstring CMPAException::Describe() const
{
    std::wstring text;
    if (!m_source.empty())
        text += m_source + L": ";
    if (!m_function.empty())
        text += L'\'' + m_function + L"'\n";
    // Going through unsigned char keeps bytes above 127 from turning into negative values when
    // widened.
    for (const unsigned char letter : what() + m_systemError)
        text += wchar_t(letter);
    return text;
}

void CMPAException::ShowError() const
{
    TraceFormat("\n error : %ls", Describe().c_str());
}

CMpegAudioFrame::CMpegAudioFrame(ByteSpan stream, std::ptrdiff_t offset, bool subsequent, bool reverse)
{
    if (subsequent)
        TakeNear(stream, offset);
    else
        Search(stream, offset, reverse ? -1 : 1);
}

void CMpegAudioFrame::TakeNear(ByteSpan stream, std::ptrdiff_t expected)
{
    const auto offset = SearchNear(stream, expected);
    if (!offset)
        throw CMPAException(CMPAException::kNoFrameInTolerance);
    // This must precede the dereference below, because outside the buffer HeaderAt may hold
    // nothing.
    if (!HeaderFitsAt(stream, *offset))
        throw CMPAException(CMPAException::kNoFrame);
    m_header = *HeaderAt(stream, *offset);
    m_offset = *offset;
    m_distanceToNext = m_header.FrameSize();
}

void CMpegAudioFrame::Search(ByteSpan stream, std::ptrdiff_t start, int step)
{
    for (auto at = start; HeaderFitsAt(stream, at) && std::abs(at - start) <= kSearchRange; at += step) {
        const auto header = HeaderAt(stream, at);
        const auto next = header ? SearchNear(stream, at + header->FrameSize()) : std::nullopt;
        if (!next)
            continue;
        // A frame that ends with the buffer has nothing to speak against it.
        m_header = *header;
        m_offset = at;
        // The measured distance is preferred to the computed one: if 417 bytes were expected but
        // the next header is at 418, it is 418.
        m_distanceToNext = HeaderFitsAt(stream, *next) ? *next - at : header->FrameSize();
        return;
    }
    throw CMPAException(CMPAException::kNoFrame);
}

} // namespace vorn
