#include "dshow/media_type.h"

#include "dshow/com_ptr.h"
#include "dshow/fourcc.h"

#include <mmreg.h>

#include <algorithm>

namespace vorn {
namespace {

// `length` bytes of task memory: the contents as far as they fit, then zeros.
BYTE* NewBlock(ULONG length, std::span<const BYTE> contents)
{
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (block) {
        BYTE* const rest = std::copy_n(contents.data(), std::min<size_t>(length, contents.size()), block);
        std::fill(rest, block + length, 0);
    }
    return block;
}

} // namespace

HRESULT CopyMediaType(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source)
{
    const std::span block = FormatBlock(source);
    target = source;
    target.pbFormat = block.empty() ? nullptr : NewBlock(source.cbFormat, block);
    target.cbFormat = target.pbFormat ? source.cbFormat : 0;
    if (target.cbFormat != block.size()) {
        target.pUnk = nullptr;
        return E_OUTOFMEMORY;
    }
    if (target.pUnk)
        target.pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type)
{
    CoTaskMemFree(std::exchange(type.pbFormat, nullptr));
    type.cbFormat = 0;
    if (type.pUnk)
        std::exchange(type.pUnk, nullptr)->Release();
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source)
{
    TaskMemory copy(static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE))));
    return copy && SUCCEEDED(CopyMediaType(*copy.Get(), source)) ? copy.Detach() : nullptr;
}

void DeleteMediaType(AM_MEDIA_TYPE* type)
{
    if (type)
        FreeMediaType(*type);
    CoTaskMemFree(type);
}

CMediaType::CMediaType(REFGUID major, REFGUID sub) : CMediaType()
{
    majortype = major;
    subtype = sub;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& source)
{
    if (FAILED(CopyMediaType(*this, source)))
        throw std::bad_alloc();
}

CMediaType& CMediaType::operator=(CMediaType source) noexcept
{
    std::swap<AM_MEDIA_TYPE>(*this, source);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source)
{
    CMediaType copy;
    RETURN_IF_FAILED(CopyMediaType(copy, source));
    *this = std::move(copy);
    return S_OK;
}

void CMediaType::InitMediaType()
{
    static_cast<AM_MEDIA_TYPE&>(*this) = {};
    SetSampleSize(1);
}

void CMediaType::SetSampleSize(ULONG size)
{
    bFixedSizeSamples = size != 0;
    if (size != 0)
        lSampleSize = size;
}

bool CMediaType::SetFormat(const void* format, ULONG length)
{
    return ReplaceFormat(length, {static_cast<const BYTE*>(format), length}) != nullptr;
}

void CMediaType::ResetFormatBuffer()
{
    CoTaskMemFree(std::exchange(pbFormat, nullptr));
    cbFormat = 0;
}

BYTE* CMediaType::ReplaceFormat(ULONG length, std::span<const BYTE> contents)
{
    BYTE* const block = NewBlock(length, contents);
    if (block) {
        CoTaskMemFree(std::exchange(pbFormat, block));
        cbFormat = length;
    }
    return block;
}

HRESULT CreateAudioMediaType(const WAVEFORMATEX& format, CMediaType& type, bool withFormat)
{
    // Plain PCM may come in the older, shorter record that ends before cbSize.
    const bool pcm = format.wFormatTag == WAVE_FORMAT_PCM;
    const ULONG length = pcm ? sizeof(PCMWAVEFORMAT) : sizeof(WAVEFORMATEX) + format.cbSize;
    const bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && length >= sizeof(WAVEFORMATEXTENSIBLE);

    type.SetType(MEDIATYPE_Audio);
    type.SetSubtype(extensible ? reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat
                               : FourCcSubtype(format.wFormatTag));
    type.SetFormatType(FORMAT_WaveFormatEx);
    type.SetTemporalCompression(false);
    type.SetSampleSize(format.nBlockAlign);
    if (!withFormat)
        return S_OK;

    BYTE* const block = type.AllocFormatBuffer(std::max<ULONG>(length, sizeof(WAVEFORMATEX)));
    if (!block)
        return E_OUTOFMEMORY;
    std::copy_n(reinterpret_cast<const BYTE*>(&format), length, block);
    return S_OK;
}

} // namespace vorn
