// The compact form of a settings record: the fields' bytes one after another, without names. A string is the marker
// FFFFFFFF, its length and its UTF-16 units, so the record delimits itself.
#pragma once

#include "common/settings/archive.h"

#include <objidl.h>

#include <vector>

namespace vorn {

class CVXBinaryPersistence : public CRefCountImpl<IVXPersistence> {
public:
    HRESULT Read(const SettingsField& field) final;
    HRESULT Write(const SettingsField& field) final;

private:
    // Each fails unless all the bytes were moved.
    virtual HRESULT ReadBytes(void* bytes, std::uint32_t size) = 0;
    virtual HRESULT WriteBytes(const void* bytes, std::uint32_t size) = 0;

    HRESULT ReadString(const SettingsField& field);
    HRESULT WriteString(std::wstring_view text);
};

// Works from the stream's current position.
class CVXStreamPersistence final : public CVXBinaryPersistence {
public:
    explicit CVXStreamPersistence(IStream* stream) : m_stream(stream) {}

private:
    HRESULT ReadBytes(void* bytes, std::uint32_t size) override;
    HRESULT WriteBytes(const void* bytes, std::uint32_t size) override;

    ComPtr<IStream> m_stream;
};

// Reads a record in place, touching no byte beyond its end.
class CVXMemoryReader final : public CVXBinaryPersistence {
public:
    explicit CVXMemoryReader(const void* record, std::size_t limit = SIZE_MAX)
        : m_next(static_cast<const std::uint8_t*>(record)), m_left(limit)
    {}

private:
    HRESULT ReadBytes(void* bytes, std::uint32_t size) override;
    HRESULT WriteBytes(const void*, std::uint32_t) override { return E_FAIL; }

    const std::uint8_t* m_next;
    std::size_t m_left;
};

// Appends to a record that outlives it.
class CVXMemoryWriter final : public CVXBinaryPersistence {
public:
    explicit CVXMemoryWriter(std::vector<std::uint8_t>& record) : m_record(record) {}

private:
    HRESULT ReadBytes(void*, std::uint32_t) override { return E_FAIL; }
    HRESULT WriteBytes(const void* bytes, std::uint32_t size) override;

    std::vector<std::uint8_t>& m_record;
};

} // namespace vorn
