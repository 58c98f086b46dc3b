// A media type that owns its format block, and the functions that do the same for a plain AM_MEDIA_TYPE.
#pragma once

#include <windows.h>

#include <mmsystem.h>
#include <strmif.h>
#include <uuids.h>

#include <memory>
#include <span>

namespace vorn {

// Fills a record that holds nothing yet. After a failure it has no format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);
// Gives up what the record holds.
void FreeMediaType(AM_MEDIA_TYPE& type);

// A copy on the task allocator, as enumerators and samples hand it out; null when memory is short.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source);
void DeleteMediaType(AM_MEDIA_TYPE* type);

struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const { DeleteMediaType(type); }
};
using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// The format block; empty when the type has none, whatever length it claims.
inline std::span<BYTE> FormatBlock(const AM_MEDIA_TYPE& type)
{
    return {type.pbFormat, type.pbFormat ? type.cbFormat : 0};
}

// The start of the format block as a record; null when the block is too short for one.
template <class Record>
Record* FormatAs(const AM_MEDIA_TYPE& type)
{
    return FormatBlock(type).size() >= sizeof(Record) ? reinterpret_cast<Record*>(type.pbFormat) : nullptr;
}

// Copying throws std::bad_alloc; Set and the format operations report a lack of memory by their result.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType() { InitMediaType(); }
    explicit CMediaType(REFGUID major, REFGUID sub = GUID_NULL);
    explicit CMediaType(const AM_MEDIA_TYPE& source);
    CMediaType(const CMediaType& source) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(source)) {}
    CMediaType(CMediaType&& source) noexcept : AM_MEDIA_TYPE(source) { source.InitMediaType(); }
    ~CMediaType() { FreeMediaType(*this); }

    CMediaType& operator=(CMediaType source) noexcept;
    HRESULT Set(const AM_MEDIA_TYPE& source);

    // Video formats are compared by the picture that they describe, not byte for byte.
    bool operator==(const CMediaType& other) const;
    // The null GUIDs of `partial` match anything.
    bool MatchesPartial(const AM_MEDIA_TYPE& partial) const;

    bool IsValid() const { return majortype != GUID_NULL; }
    bool IsPartiallySpecified() const { return majortype == GUID_NULL || formattype == GUID_NULL; }

    void SetType(REFGUID type) { majortype = type; }
    void SetSubtype(REFGUID type) { subtype = type; }
    void SetFormatType(REFGUID type) { formattype = type; }
    void SetTemporalCompression(bool compressed) { bTemporalCompression = compressed; }

    // 0 stands for samples of varying size.
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }

    // A block of zeros, and a block that keeps as much of the old one as fits. Null leaves the old block in place.
    BYTE* AllocFormatBuffer(ULONG length) { return ReplaceFormat(length, {}); }
    BYTE* ReallocFormatBuffer(ULONG length) { return ReplaceFormat(length, FormatBlock(*this)); }
    bool SetFormat(const void* format, ULONG length);
    void ResetFormatBuffer();

private:
    void InitMediaType();
    BYTE* ReplaceFormat(ULONG length, std::span<const BYTE> contents);
};

// Describes the wave format in `type`; the format block is set only when `withFormat` asks for it.
HRESULT CreateAudioMediaType(const WAVEFORMATEX& format, CMediaType& type, bool withFormat = true);

} // namespace vorn
