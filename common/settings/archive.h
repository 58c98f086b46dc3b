// How an object exchanges its settings with a storage: it names its fields once, in Serialize, and the archive that
// it is handed decides the direction and the storage.
#pragma once

#include "dshow/com_ptr.h"

#include <wtypes.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

enum class FieldKind : std::uint32_t {
    Scalar,
    String,
    Blob,
};

struct SettingsField {
    void* data;
    std::uint32_t size; // In bytes; of a string, its buffer's capacity with the terminator.
    const wchar_t* name;
    FieldKind kind;
    VARTYPE type = VT_EMPTY; // Decides how a scalar is spelt in text.

    std::span<std::uint8_t> Bytes() const { return {static_cast<std::uint8_t*>(data), size}; }
    std::wstring_view Text() const { return data ? static_cast<const wchar_t*>(data) : L""; }
    bool CanHoldText(std::size_t length) const { return length < size / sizeof(wchar_t); }

    // E_FAIL, with the field unchanged, when the text does not fit.
    HRESULT SetText(std::wstring_view text) const;
};

class IRefCount {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IRefCount() = default;
};

// A storage. A Read that fails leaves the field as it was.
class IVXPersistence : public IRefCount {
public:
    virtual HRESULT Read(const SettingsField& field) = 0;
    virtual HRESULT Write(const SettingsField& field) = 0;

protected:
    ~IVXPersistence() = default;
};

// Born with no reference, so that it lives exactly as long as those who take one.
template <class Interface>
class CRefCountImpl : public Interface {
public:
    ULONG AddRef() final { return ++m_count; }

    ULONG Release() final
    {
        const ULONG count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    virtual ~CRefCountImpl() = default;

private:
    std::atomic<ULONG> m_count = 0;
};

// Carries a failure from deep inside a back end to the front end, which returns it.
class CVXHRFailedException {
public:
    explicit CVXHRFailedException(HRESULT result) : m_result(result) {}
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

class CVXArchive {
public:
    enum class Mode {
        Store,
        Load,
    };

    // When set, every record begins with a version byte. Records made with and without it do not mix.
    static inline std::atomic<bool> UseVersionRecord = false;

    CVXArchive(IVXPersistence* persistence, Mode mode, std::uint8_t& version);

    bool IsLoading() const { return m_mode == Mode::Load; }

    // Each gives the back end's failure, or S_OK.
    HRESULT Exchange(const SettingsField& field);
    HRESULT Exchange(const wchar_t* name, std::int32_t& value);
    HRESULT Exchange(const wchar_t* name, std::span<wchar_t> text);

private:
    ComPtr<IVXPersistence> m_persistence;
    Mode m_mode;
};

class IVXSerializable {
public:
    virtual HRESULT Serialize(CVXArchive& archive) = 0;

protected:
    ~IVXSerializable() = default;
};

} // namespace vorn
