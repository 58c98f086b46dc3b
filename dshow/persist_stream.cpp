#include "dshow/persist_stream.h"

#include <vfwmsgs.h>

#include <cwchar>

namespace vorn {
namespace {

// Eleven digits and a blank, in UTF-16.
constexpr size_t kVersionLength = 12;
constexpr ULONG kVersionBytes = kVersionLength * sizeof(wchar_t);

HRESULT WriteVersion(IStream& stream, DWORD version)
{
    wchar_t text[kVersionLength + 1];
    std::swprintf(text, std::size(text), L"%011lu ", version);
    ULONG written = 0;
    RETURN_IF_FAILED(stream.Write(text, kVersionBytes, &written));
    return written == kVersionBytes ? S_OK : E_FAIL;
}

HRESULT ReadVersion(IStream& stream, DWORD& version)
{
    version = 0;
    for (size_t count = 0; count < kVersionLength; ++count) {
        wchar_t character = 0;
        RETURN_IF_FAILED(stream.Read(&character, sizeof character, nullptr));
        if (character == L' ')
            return S_OK;
        if (character < L'0' || character > L'9')
            break;
        version = version * 10 + (character - L'0');
    }
    return VFW_E_INVALID_FILE_FORMAT;
}

} // namespace

STDMETHODIMP CPersistStream::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    DWORD version = 0;
    RETURN_IF_FAILED(ReadVersion(*stream, version));
    return ComGuard([&] { return ReadFromStream(*stream, version); });
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    RETURN_IF_FAILED(WriteVersion(*stream, GetSoftwareVersion()));
    RETURN_IF_FAILED(ComGuard([&] { return WriteToStream(*stream); }));
    if (clearDirty)
        SetDirty(false);
    return S_OK;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    return ComGuard([&] {
        size->QuadPart = ULONGLONG{kVersionBytes} + SizeMax();
        return S_OK;
    });
}

} // namespace vorn
