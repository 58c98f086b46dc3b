// The front end of settings persistence: saves and loads an object in each of the storages. Every operation returns
// the first failure of the object or the storage, else S_OK, and throws nothing.
#pragma once

#include "common/settings/archive.h"

#include <objidl.h>

#include <vector>

namespace vorn {

class CVXPersistenceImpl {
public:
    // The binary form. Nothing but a stream is touched before the whole record has been made.
    HRESULT SaveToStream(IStream* stream, IVXSerializable& object);
    HRESULT LoadFromStream(IStream* stream, IVXSerializable& object);
    HRESULT SaveToFile(const wchar_t* path, IVXSerializable& object);
    HRESULT LoadFromFile(const wchar_t* path, IVXSerializable& object);

    // The buffer must hold GetSaveSize bytes, for a save and for a load alike: a load reads no further.
    HRESULT SaveToMemory(void* buffer, IVXSerializable& object);
    HRESULT LoadFromMemory(const void* buffer, IVXSerializable& object);

    // 0 when the object cannot be saved.
    std::uint64_t GetSaveSize(IVXSerializable& object);

    // The binary form as one value. Only a value of the size of the object's current record is loaded.
    HRESULT SaveToRegistry(HKEY root, const wchar_t* subkey, const wchar_t* valueName, IVXSerializable& object);
    HRESULT LoadFromRegistry(HKEY root, const wchar_t* subkey, const wchar_t* valueName, IVXSerializable& object);

    // The readable forms.
    HRESULT SaveToIni(const wchar_t* path, const wchar_t* section, IVXSerializable& object);
    HRESULT LoadFromIni(const wchar_t* path, const wchar_t* section, IVXSerializable& object);
    HRESULT SaveToXml(const wchar_t* path, const wchar_t* title, IVXSerializable& object);
    HRESULT LoadFromXml(const wchar_t* path, const wchar_t* title, IVXSerializable& object);
    HRESULT SaveToRegistryReadable(HKEY root, const wchar_t* subkey, IVXSerializable& object);
    HRESULT LoadFromRegistryReadable(HKEY root, const wchar_t* subkey, IVXSerializable& object);

    std::uint8_t Version() const { return m_version; }

private:
    template <class BackEnd, class... Arguments>
    HRESULT Transfer(CVXArchive::Mode mode, IVXSerializable& object, Arguments&&... arguments);

    HRESULT Serialize(IVXPersistence* backEnd, CVXArchive::Mode mode, IVXSerializable& object);
    HRESULT SaveToRecord(std::vector<std::uint8_t>& record, IVXSerializable& object);

    std::uint8_t m_version = 0;
};

} // namespace vorn
