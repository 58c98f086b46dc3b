#include "common/settings/persistence.h"

#include "common/registry/registry.h"
#include "common/settings/backends/binary.h"
#include "common/settings/backends/ini_file.h"
#include "common/settings/backends/registry_key.h"
#include "common/settings/backends/xml_file.h"

#include <shlwapi.h>

#include <algorithm>

namespace vorn {
namespace {

using enum CVXArchive::Mode;

template <class Operation>
HRESULT Guarded(Operation operation)
{
    return ComGuard([&]() -> HRESULT {
        try {
            return operation();
        } catch (const CVXHRFailedException& failure) {
            return failure.Result();
        }
    });
}

} // namespace

HRESULT CVXPersistenceImpl::Serialize(IVXPersistence* backEnd, CVXArchive::Mode mode, IVXSerializable& object)
{
    CVXArchive archive(backEnd, mode, m_version);
    RETURN_IF_FAILED(object.Serialize(archive));
    return S_OK;
}

template <class BackEnd, class... Arguments>
HRESULT CVXPersistenceImpl::Transfer(CVXArchive::Mode mode, IVXSerializable& object, Arguments&&... arguments)
{
    return Guarded([&] { return Serialize(new BackEnd(std::forward<Arguments>(arguments)...), mode, object); });
}

HRESULT CVXPersistenceImpl::SaveToRecord(std::vector<std::uint8_t>& record, IVXSerializable& object)
{
    RETURN_IF_FAILED(Transfer<CVXMemoryWriter>(Store, object, record));
    return record.size() <= MAXDWORD ? S_OK : E_FAIL;
}

HRESULT CVXPersistenceImpl::SaveToStream(IStream* stream, IVXSerializable& object)
{
    return stream ? Transfer<CVXStreamPersistence>(Store, object, stream) : E_POINTER;
}

HRESULT CVXPersistenceImpl::LoadFromStream(IStream* stream, IVXSerializable& object)
{
    return stream ? Transfer<CVXStreamPersistence>(Load, object, stream) : E_POINTER;
}

HRESULT CVXPersistenceImpl::SaveToFile(const wchar_t* path, IVXSerializable& object)
{
    std::vector<std::uint8_t> record;
    RETURN_IF_FAILED(SaveToRecord(record, object));
    ComPtr<IStream> file;
    RETURN_IF_FAILED(SHCreateStreamOnFileW(path, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, &file));
    ULONG written = 0;
    RETURN_IF_FAILED(file->Write(record.data(), static_cast<ULONG>(record.size()), &written));
    return written == record.size() ? S_OK : E_FAIL;
}

HRESULT CVXPersistenceImpl::LoadFromFile(const wchar_t* path, IVXSerializable& object)
{
    ComPtr<IStream> file;
    RETURN_IF_FAILED(SHCreateStreamOnFileW(path, STGM_READ | STGM_SHARE_EXCLUSIVE, &file));
    return LoadFromStream(file.Get(), object);
}

HRESULT CVXPersistenceImpl::SaveToMemory(void* buffer, IVXSerializable& object)
{
    if (!buffer)
        return E_INVALIDARG;
    std::vector<std::uint8_t> record;
    RETURN_IF_FAILED(SaveToRecord(record, object));
    std::ranges::copy(record, static_cast<std::uint8_t*>(buffer));
    return S_OK;
}

// The caller's buffer holds as many bytes as the object's current record, and no more is known of it: the record is
// read up to its own end, but never past that many bytes, whatever its length fields say. A longer record is refused.
HRESULT CVXPersistenceImpl::LoadFromMemory(const void* buffer, IVXSerializable& object)
{
    if (!buffer)
        return E_POINTER;
    const std::uint64_t size = GetSaveSize(object);
    return Transfer<CVXMemoryReader>(Load, object, buffer, static_cast<std::size_t>(size));
}

std::uint64_t CVXPersistenceImpl::GetSaveSize(IVXSerializable& object)
{
    std::vector<std::uint8_t> record;
    return SUCCEEDED(SaveToRecord(record, object)) ? record.size() : 0;
}

HRESULT CVXPersistenceImpl::SaveToRegistry(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                                           IVXSerializable& object)
{
    std::vector<std::uint8_t> record;
    RETURN_IF_FAILED(SaveToRecord(record, object));
    return RegWriteBinary(root, subkey, valueName, record) ? S_OK : E_FAIL;
}

HRESULT CVXPersistenceImpl::LoadFromRegistry(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                                             IVXSerializable& object)
{
    return Guarded([&] {
        const auto record = ReadSettingsValue(root, subkey, valueName, REG_BINARY);
        if (!record || record->size() != GetSaveSize(object))
            return E_FAIL;
        return Transfer<CVXMemoryReader>(Load, object, record->data(), record->size());
    });
}

HRESULT CVXPersistenceImpl::SaveToIni(const wchar_t* path, const wchar_t* section, IVXSerializable& object)
{
    return Transfer<CVXIniFilePersistence>(Store, object, path, section);
}

HRESULT CVXPersistenceImpl::LoadFromIni(const wchar_t* path, const wchar_t* section, IVXSerializable& object)
{
    return Transfer<CVXIniFilePersistence>(Load, object, path, section);
}

HRESULT CVXPersistenceImpl::SaveToXml(const wchar_t* path, const wchar_t* title, IVXSerializable& object)
{
    return Guarded([&] {
        const auto file = MakeCom<CVXXMLFilePersistence>(path, title);
        RETURN_IF_FAILED(Serialize(file.Get(), Store, object));
        return file->Save();
    });
}

HRESULT CVXPersistenceImpl::LoadFromXml(const wchar_t* path, const wchar_t* title, IVXSerializable& object)
{
    return Transfer<CVXXMLFilePersistence>(Load, object, path, title);
}

HRESULT CVXPersistenceImpl::SaveToRegistryReadable(HKEY root, const wchar_t* subkey, IVXSerializable& object)
{
    return Transfer<CVXRegReadablePersistence>(Store, object, root, subkey);
}

HRESULT CVXPersistenceImpl::LoadFromRegistryReadable(HKEY root, const wchar_t* subkey, IVXSerializable& object)
{
    return Transfer<CVXRegReadablePersistence>(Load, object, root, subkey);
}

} // namespace vorn
