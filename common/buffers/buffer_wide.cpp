// The buffer's conversions from and to wide text, which need the code pages of Windows.
#include "trace/buffers/buffer.h"

#include <oleauto.h>
#include <utility>

namespace vorn {
namespace {

constexpr UINT kSymbolCodePage = 42;
constexpr UINT kFirstStatefulCodePage = 50000;

// Windows replaces what a code page cannot hold, by a look-alike or a default character, which would lose text
// silently. UTF-8 holds everything but a lone surrogate, which Windows refuses when asked; the single- and double-byte
// code pages say when they replaced a character, once look-alikes are ruled out. The stateful ones (ISO 2022, ISCII,
// UTF-7) and the symbol code page can be asked neither.
bool TellsOfReplacements(UINT codePage)
{
    return codePage != CP_UTF8 && codePage != kSymbolCodePage && codePage < kFirstStatefulCodePage;
}

} // namespace

HRESULT CBaseBuffer::WriteWide(int offset, const wchar_t* text, int length, UINT codePage)
{
    constexpr int kLengthLimit = 1 << 30;
    if (length >= kLengthLimit)
        return E_INVALIDARG;
    if (length == 0)
        return WriteText(offset, "", 0);

    const bool tells = TellsOfReplacements(codePage);
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : tells ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL replaced = FALSE;
    const auto convert = [&](std::uint8_t* output, int room) {
        return WideCharToMultiByte(codePage, flags, text, length < 0 ? -1 : length, reinterpret_cast<char*>(output),
                                   room, nullptr, tells ? &replaced : nullptr);
    };
    const int count = convert(nullptr, 0);
    if (count == 0)
        return HResultFromLastError();
    if (replaced)
        return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    const bool terminated = length < 0 || text[length - 1] == 0;
    if (const HRESULT hr = ReserveAfter(offset, count, terminated ? 0 : 1); FAILED(hr))
        return hr;

    convert(m_data + offset, count);
    m_used = offset + count;
    return terminated ? S_OK : AppendByte(0);
}

HRESULT CBaseBuffer::AppendWide(const wchar_t* text, int length, UINT codePage)
{
    return WriteWide(TextEnd(), text, length, codePage);
}

HRESULT CBaseBuffer::SetWide(const wchar_t* text, int length, UINT codePage)
{
    return WriteWide(0, text, length, codePage);
}

HRESULT CBaseBuffer::ToWide(wchar_t* destination, int length, UINT codePage) const
{
    // With no room, Windows would only measure, and call that a success.
    if (length <= 0)
        return E_INVALIDARG;
    const int converted =
        MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(m_data), m_used, destination, length);
    return converted > 0 ? S_OK : HResultFromLastError();
}

HRESULT CBaseBuffer::ToBSTR(BSTR* text, UINT codePage)
{
    if (const HRESULT hr = WriteText(TextEnd(), "", 0); FAILED(hr))
        return hr;
    const int length = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(m_data), m_used, nullptr, 0);
    if (length == 0)
        return HResultFromLastError();

    *text = SysAllocStringLen(nullptr, length - 1);
    if (!*text)
        return E_OUTOFMEMORY;
    const HRESULT hr = ToWide(*text, length, codePage);
    if (FAILED(hr))
        SysFreeString(std::exchange(*text, nullptr));
    return hr;
}

} // namespace vorn
